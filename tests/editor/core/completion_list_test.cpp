#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/core/completion_list.h"
#include "luamodel/symbol_library.h"
#include "luamodel/symbol_trie.h"
#include "tests/support/builtin_symbols.h"

using testing_support::BuiltinSymbols;

namespace {

using Names = std::vector<std::string>;

Names NamesOf(const std::vector<Symbol*>& list) {
    Names names;
    for (const Symbol* s : list)
        names.push_back(s->name);
    return names;
}

class CompletionListTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_FALSE(BuiltinSymbols().empty()); }
    void AddPlugin(const std::string& name) {
        auto symbol = std::make_unique<Symbol>();
        symbol->name = name;
        symbol->data = name;
        symbol->tip = "plugin " + name;
        symbol->kind = kSymbolOther;
        m_plugins.Insert(SymbolKey(name), std::move(symbol));
    }
    SymbolTrie m_plugins;
};

} // namespace

TEST_F(CompletionListTest, PopupOrderIsTheResultsReversed) {
    AddPlugin("tapEx");
    AddPlugin("tap"); // also a library name: listed twice, the plug-in entry first
    AddPlugin("Tally");
    struct Case {
        bool lua;
        const char* word;
        bool withPlugins;
        Names popup;
    };
    const Case cases[] = {
        {true, "ta", false, {"tap", "table.sort", "table.remove", "table.insert", "table.concat"}},
        {true,
         "ta",
         true,
         {"tap", "tapEx", "tap", "table.sort", "table.remove", "table.insert", "table.concat"}},
        {true, "Ta", true, {"Tally"}},
        {true, "Ta", false, {}},
        {true,
         "if",
         false,
         {"if..then..end", "if..then..elseif..then..else..end", "if..then..else..end"}},
        {true, "<", false, {}},
        {false, "按", false, {"按钮"}},
        {false, "ta", true, {}}, // layout views never list functions or plug-ins
        {false, "<按", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + (c.lua ? " lua" : " ui"));
        auto results = FindCompletionSymbols(BuiltinSymbols(), c.lua, c.word,
                                             c.withPlugins ? &m_plugins : nullptr);
        EXPECT_EQ(NamesOf(OrderForPopup(results)), c.popup);
    }
    auto elements = OrderForPopup(FindCompletionSymbols(BuiltinSymbols(), false, "<", nullptr));
    EXPECT_EQ(elements.size(), 11u);
}

TEST_F(CompletionListTest, HoverSymbolIsTheFirstExactMatch) {
    AddPlugin("tap");
    AddPlugin("myPlugin");
    AddPlugin("myPluginEx");
    struct Case {
        const char* word;
        const char* tipStart; // null: no symbol
    };
    const Case cases[] = {
        {"tap", "方法名称:tap\n"}, // the library wins over the plug-in of the same name
        {"myPlugin", "plugin myPlugin"},
        {"myPlug", nullptr},
        {"ta", nullptr},
        {"Tap", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const Symbol* s = FindHoverSymbol(BuiltinSymbols(), c.word, &m_plugins);
        ASSERT_EQ(s != nullptr, c.tipStart != nullptr);
        if (s) {
            EXPECT_EQ(s->tip.rfind(c.tipStart, 0), 0u) << s->tip;
        }
    }
}

TEST(CompletionSelection, StepsStopAtTheEnds) {
    struct Case {
        int current, count;
        bool down;
        int next;
    };
    const Case cases[] = {
        {-1, 5, true, 0}, {0, 5, true, 1},  {4, 5, true, 4},  {-1, 1, true, 0},   {0, 1, true, 0},
        {3, 5, false, 2}, {1, 5, false, 0}, {0, 5, false, 0}, {-1, 5, false, -1}, {-1, 0, true, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepSelection(c.current, c.count, c.down), c.next)
            << c.current << " of " << c.count << (c.down ? " down" : " up");
}

TEST(CompletionInsertionRule, IndentAndCaret) {
    struct Case {
        const char* data;
        int indent;
        std::string text;
        int caret;
    };
    const Case cases[] = {
        {"if then\n\nend", 4, "if then\n    \n    end", 3},
        {"if then\n\nend", 0, "if then\n\nend", 3},
        {"repeat\nuntil", 0, "repeat\nuntil", 12},
        {"repeat\nuntil", 2, "repeat\n  until", 14},
        {"tap(100,100)", 8, "tap(100,100)", 12},
        {"function \nend", 0, "function \nend", 9},
        {"while do\nend", 0, "while do\nend", 6},
        // The first space may be one of the indentation spaces.
        {"a\nb c", 2, "a\n  b c", 3},
        {"", 4, "", 0},
        {"按钮", 0, "按钮", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        CompletionInsertion got = PrepareCompletionInsertion(c.data, c.indent);
        EXPECT_EQ(got.text, c.text);
        EXPECT_EQ(got.caret, c.caret);
    }
}

TEST(CompletionPopupSize, WidthHasAFloorAndHeightSevenRows) {
    const PopupMetrics m; // 1, 1, 4, 17
    EXPECT_EQ(PopupWidth(10, m), 150);
    EXPECT_EQ(PopupWidth(100, m), 100 + 2 + 8 + 34 + 20);
    EXPECT_EQ(PopupWidth(0, m), 150);
    EXPECT_EQ(PopupHeight({}, m), 0);
    EXPECT_EQ(PopupHeight({15}, m), 17);
    EXPECT_EQ(PopupHeight(std::vector<int>(7, 15), m), 107);
    EXPECT_EQ(PopupHeight(std::vector<int>(30, 15), m), 107);
}
