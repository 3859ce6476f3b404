#include "editor/core/palette_items.h"

#include "luamodel/symbol.h"

const std::vector<PaletteItemDef>& PaletteItems() {
    static const std::vector<PaletteItemDef> items = {
        {"控件", "按钮", 11, 376, "按钮"},         {"控件", "文字框", 1, 320, "文本框"},
        {"控件", "输入框", 0, 323, "输入框"},      {"控件", "下拉框", 6, 321, "下拉框"},
        {"控件", "多选框", 3, 322, "多选框"},      {"控件", "单选框", 4, 322, "单选框"},
        {"布局", "窗口", 7, 355, "窗口"},          {"布局", "标签页", 8, 352, "标签页"},
        {"布局", "水平布局", 10, 324, "水平布局"}, {"布局", "垂直布局", 9, 325, "垂直布局"},
    };
    return items;
}

const char* PaletteElementForType(int type) {
    for (const PaletteItemDef& item : PaletteItems())
        if (item.type == type)
            return item.element;
    return nullptr;
}

std::map<std::string, std::string> BuildSnippetMap(const std::vector<Symbol*>& uiElements) {
    std::map<std::string, std::string> snippets;
    for (const Symbol* symbol : uiElements)
        if (symbol)
            snippets[symbol->name] = symbol->data;
    return snippets;
}
