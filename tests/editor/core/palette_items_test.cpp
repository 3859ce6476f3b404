#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/core/palette_items.h"
#include "luamodel/symbol.h"
#include "luamodel/symbol_library.h"

TEST(PaletteItemsTest, ItemTypesMapToLibraryElements) {
    struct Case {
        int type;
        const char* element;
    } cases[] = {
        {11, "按钮"},  {1, "文本框"}, {0, "输入框"}, {6, "下拉框"},    {3, "多选框"},
        {4, "单选框"}, {7, "窗口"},   {8, "标签页"}, {10, "水平布局"}, {9, "垂直布局"},
        {2, nullptr},  {5, nullptr},  {12, nullptr}, {-1, nullptr},
    };
    for (const Case& c : cases) {
        const char* got = PaletteElementForType(c.type);
        if (!c.element) {
            EXPECT_EQ(got, nullptr) << c.type;
        } else {
            EXPECT_STREQ(got, c.element) << c.type;
        }
    }
    ASSERT_EQ(PaletteItems().size(), 10u);
    EXPECT_STREQ(PaletteItems()[1].caption, "文字框"); // shown as 文字框, inserts 文本框
    EXPECT_STREQ(PaletteElementForType(kPaletteDefaultType), "按钮");
}

TEST(PaletteItemsTest, SnippetMapLetsALaterSymbolReplaceAnEarlierOne) {
    std::vector<std::unique_ptr<Symbol>> owned;
    std::vector<Symbol*> list;
    for (auto [name, data] :
         {std::pair{"按钮", "<a/>"}, std::pair{"窗口", "<w/>"}, std::pair{"按钮", "<b/>"}}) {
        owned.push_back(std::make_unique<Symbol>());
        owned.back()->name = name;
        owned.back()->data = data;
        list.push_back(owned.back().get());
    }
    auto map = BuildSnippetMap(list);
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map["按钮"], "<b/>");
    EXPECT_EQ(map["窗口"], "<w/>");
}

TEST(PaletteItemsTest, LibrarySnippetsOfThePaletteItems) {
    SymbolLibrary library;
    ASSERT_TRUE(library.LoadBuiltinSymbols());
    std::vector<Symbol*> elements;
    library.GetSymbolsOfKind(elements, kSymbolUiElement);
    auto map = BuildSnippetMap(elements);
    EXPECT_EQ(map.size(), 11u);
    for (const PaletteItemDef& item : PaletteItems())
        EXPECT_FALSE(map[item.element].empty()) << item.element;
    EXPECT_EQ(map["按钮"], "<按钮 id=\"idButton\" 标题=\"点击我\" 宽度=\"-2\" 高度=\"-2\"/>");
    EXPECT_EQ(map["标签页"], "<标签页\n\t标题=\"界面1\"\n\t背景=\"#ffffffff\">\n</标签页>");
    EXPECT_EQ(map["选项"], "<选项 文本=\"测试选项\"/>");
}
