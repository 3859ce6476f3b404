#pragma once

// What the UI designer's palette holds: its groups and items, the library element each item
// inserts, and the snippet texts of the library's UI elements.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

struct Symbol;

struct PaletteItemDef {
    const char* group;   // "控件" or "布局"
    const char* caption; // shown in the palette
    int type;            // the palette item's type value
    int icon;            // icon resource id
    const char* element; // the library's UI element it inserts
};

// The items in palette order: the group "控件" with its six items, then "布局" with four.
const std::vector<PaletteItemDef>& PaletteItems();
// The library element inserted for an item's type value, or null for any other value.
const char* PaletteElementForType(int type);
// The type value the palette selects at first ("按钮").
inline constexpr int kPaletteDefaultType = 11;

// Element name -> the text to insert (the symbol's data), from the library's UI-element
// symbols; a later symbol of a name replaces an earlier one.
std::map<std::string, std::string> BuildSnippetMap(const std::vector<Symbol*>& uiElements);
