#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/core/reference_catalog.h"
#include "luamodel/symbol.h"
#include "luamodel/symbol_library.h"

namespace {

struct Fixture {
    std::vector<std::unique_ptr<Symbol>> owned;
    std::vector<Symbol*> list;
    void Add(const std::string& category, const std::string& name, const std::string& tip = "") {
        auto symbol = std::make_unique<Symbol>();
        symbol->kind = kSymbolFunction;
        symbol->category = category;
        symbol->name = name;
        symbol->tip = tip;
        list.push_back(symbol.get());
        owned.push_back(std::move(symbol));
    }
};

std::vector<std::string> Names(const std::vector<ReferenceCategory>& categories) {
    std::vector<std::string> names;
    for (const ReferenceCategory& category : categories) {
        names.push_back("[" + category.name + "]");
        for (const ReferenceFunction& function : category.functions)
            names.push_back(function.name);
    }
    return names;
}

} // namespace

TEST(ReferenceCatalogTest, CreationKeepsFirstMetOrderAndFilterOrderSortsByGbkBytes) {
    Fixture f;
    // UTF-8 puts 网 before 设; GBK (pinyin order) puts 设 first.
    f.Add("网络方法", "httpGet");
    f.Add("设备方法", "sleep");
    f.Add("网络方法", "asynHttpGet");
    f.Add("网络方法", "httpGet"); // a second one of the same name is dropped
    ReferenceCatalog catalog(f.list);
    EXPECT_EQ(
        Names(catalog.CreationOrder()),
        (std::vector<std::string>{"[网络方法]", "httpGet", "asynHttpGet", "[设备方法]", "sleep"}));
    EXPECT_EQ(
        Names(catalog.SortedOrder()),
        (std::vector<std::string>{"[设备方法]", "sleep", "[网络方法]", "asynHttpGet", "httpGet"}));
    EXPECT_EQ(catalog.FunctionCount(), 3u);
}

TEST(ReferenceCatalogTest, TypedAndSearchRules) {
    struct Case {
        const char* name;
        const char* tip;
        const char* text;
        bool typed;
        bool search;
    } cases[] = {
        {"tap", "点击屏幕", "", true, true},
        {"tap", "点击屏幕", "TA", true, true}, // ASCII case ignored
        {"tap", "点击屏幕", "tap", true, true},
        {"tap", "点击屏幕", "tapx", false, false},    // longer than the name
        {"tap", "点击屏幕", "ap", false, false},      // not a prefix, not in the tip
        {"tap", "点击屏幕", "屏幕", false, true},     // only the button looks at tips
        {"tap", "Click here", "click", false, false}, // tips are matched exactly
        {"tap", "Click here", "Click", false, true},
        {"tap", "点击屏幕", "ta\n", false, false}, // Enter went into the text
        {"string.len", "", "STRING.", true, true},
    };
    for (const Case& c : cases) {
        ReferenceFunction function{"c", c.name, c.tip, ""};
        EXPECT_EQ(MatchesTypedText(c.name, c.text), c.typed) << c.name << " / " << c.text;
        EXPECT_EQ(MatchesSearchText(function, c.text), c.search) << c.name << " / " << c.text;
    }
}

TEST(ReferenceCatalogTest, MatchFlagsFollowTheSortedOrder) {
    Fixture f;
    f.Add("b", "touchUp", "抬起");
    f.Add("a", "tap", "点击");
    f.Add("b", "touchDown", "按下");
    ReferenceCatalog catalog(f.list);
    // Sorted: a{tap}, b{touchDown, touchUp}.
    EXPECT_EQ(catalog.Match("touch", ReferenceCatalog::Rule::kTyped), (std::vector<char>{0, 1, 1}));
    EXPECT_EQ(catalog.Match("按", ReferenceCatalog::Rule::kTyped), (std::vector<char>{0, 0, 0}));
    EXPECT_EQ(catalog.Match("按", ReferenceCatalog::Rule::kSearch), (std::vector<char>{0, 1, 0}));
}

TEST(ReferenceCatalogTest, BuiltInLibraryGivesElevenFunctionCategories) {
    SymbolLibrary library;
    ASSERT_TRUE(library.LoadBuiltinSymbols());
    std::vector<Symbol*> functions;
    library.GetSymbolsOfKind(functions, kSymbolFunction);
    ReferenceCatalog catalog(functions);
    EXPECT_EQ(catalog.CreationOrder().size(), 11u);
    EXPECT_EQ(catalog.FunctionCount(), functions.size());
    // The trie lists "#" first, so its category is met first.
    ASSERT_FALSE(catalog.CreationOrder().empty());
    EXPECT_EQ(catalog.CreationOrder().front().name, "数组方法");
    EXPECT_EQ(catalog.CreationOrder().front().functions.front().name, "#");
}
