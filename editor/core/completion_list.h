#pragma once

// What the completion popup lists and inserts, and how its selection moves: the headless rules
// behind the popup of the code views.

#include <string>
#include <string_view>
#include <vector>

#include "luamodel/symbol.h"

class SymbolLibrary;
class SymbolTrie;

// The symbols whose name starts with `word`, case-sensitively: in a Lua view the library's
// functions followed by the plug-in symbols (when given); in a layout view the library's UI
// elements. Each source in its trie's collection order.
std::vector<Symbol*> FindCompletionSymbols(const SymbolLibrary& library, bool lua,
                                           std::string_view word, const SymbolTrie* plugins);

// The popup lists the results from the last to the first.
std::vector<Symbol*> OrderForPopup(const std::vector<Symbol*>& results);

// The hover tip's symbol for a word: the first library function, then plug-in symbol, whose name
// equals the word byte for byte; null when none does.
const Symbol* FindHoverSymbol(const SymbolLibrary& library, std::string_view word,
                              const SymbolTrie* plugins);

// The selection after a step: down from no selection (-1) selects the first item and moves on
// unless the last is selected; up moves back while the selection is above the first.
int StepSelection(int current, int count, bool down);

// The text that replaces the word and where the caret goes, counted from the word's start.
struct CompletionInsertion {
    std::string text;
    int caret = 0;
};
// Every "\n" of the symbol's data is followed by `indent` spaces; the caret goes after the whole
// text of a "repeat\n" statement, else after the text's first space, else after the whole text.
CompletionInsertion PrepareCompletionInsertion(std::string_view data, int indent);

// Sizes of the popup from the widest item text and the items' heights.
struct PopupMetrics {
    int borderX = 1, borderY = 1; // window border
    int frameX = 4;               // sizing frame
    int vscrollX = 17;            // vertical scroll bar
};
constexpr int kPopupMinWidth = 150;
constexpr int kPopupMaxRows = 7;
// The widest text plus the borders, frames, two scroll-bar widths and 20; at least 150.
int PopupWidth(int widestText, const PopupMetrics& metrics);
// The item heights' sum, at most seven times the first item's height, plus the borders; 0 for
// an empty list.
int PopupHeight(const std::vector<int>& itemHeights, const PopupMetrics& metrics);
