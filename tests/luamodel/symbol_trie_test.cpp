#include "luamodel/symbol_trie.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Counted : trie_data {
    explicit Counted(std::string n, int* alive) : name(std::move(n)), alive(alive) { ++*alive; }
    ~Counted() override { --*alive; }
    std::string name;
    int* alive;
};

class SymbolTrieTest : public ::testing::Test {
protected:
    bool Add(const std::string& name) {
        return m_trie.Insert(SymbolKey(name), std::make_unique<Counted>(name, &m_alive));
    }
    std::vector<std::string> Found(const std::string& prefix) const {
        std::vector<std::string> names;
        for (trie_data* p : m_trie.FindByPrefix(SymbolKey(prefix)))
            names.push_back(static_cast<Counted*>(p)->name);
        return names;
    }

    int m_alive = 0;
    SymbolTrie m_trie;
};

using Names = std::vector<std::string>;

TEST_F(SymbolTrieTest, FirstPayloadUnderANameWinsAndTheSecondIsDestroyed) {
    EXPECT_TRUE(m_trie.Insert(u"print", std::make_unique<Counted>("first", &m_alive)));
    EXPECT_FALSE(m_trie.Insert(u"print", std::make_unique<Counted>("second", &m_alive)));
    EXPECT_EQ(m_alive, 1);
    EXPECT_EQ(m_trie.size(), 1u);
    ASSERT_EQ(m_trie.FindByPrefix(u"print").size(), 1u);
    EXPECT_EQ(static_cast<Counted*>(m_trie.FindByPrefix(u"print")[0])->name, "first");
}

TEST_F(SymbolTrieTest, EmptyNameStoresNothing) {
    EXPECT_FALSE(Add(""));
    EXPECT_FALSE(m_trie.Insert(u"x", nullptr));
    EXPECT_EQ(m_alive, 0);
    EXPECT_TRUE(m_trie.empty());
    EXPECT_TRUE(m_trie.GetAll().empty());
}

TEST_F(SymbolTrieTest, CollectsLongerNamesBeforeTheirPrefixOtherwiseAscending) {
    for (const char* name : {"b", "a", "ab", "abc", "aa"})
        Add(name);
    EXPECT_EQ(Found(""), (Names{"aa", "abc", "ab", "a", "b"}));
    EXPECT_EQ(Found("a"), (Names{"aa", "abc", "ab", "a"}));
    EXPECT_EQ(Found("ab"), (Names{"abc", "ab"}));
    EXPECT_EQ(Found("abc"), (Names{"abc"}));
    EXPECT_EQ(Found("abcd"), Names{});
    EXPECT_EQ(Found("A"), Names{}); // case-sensitive
    EXPECT_EQ(m_trie.FindNode(u""), m_trie.FindNode(std::u16string()));
    EXPECT_EQ(m_trie.FindNode(u"zz"), nullptr);
}

TEST_F(SymbolTrieTest, OrdersByUtf16CodeUnits) {
    // U+FF21 (fullwidth A) sorts after a surrogate pair (U+1F600 starts with 0xD83D), which
    // code-point order would reverse.
    for (const char* name : {"\xEF\xBC\xA1", "\xF0\x9F\x98\x80", "\xE6\x8C\x89\xE9\x92\xAE", "z"})
        Add(name);
    EXPECT_EQ(Found(""),
              (Names{"z", "\xE6\x8C\x89\xE9\x92\xAE", "\xF0\x9F\x98\x80", "\xEF\xBC\xA1"}));
    EXPECT_EQ(Found("\xE6\x8C\x89"), (Names{"\xE6\x8C\x89\xE9\x92\xAE"}));
}

TEST_F(SymbolTrieTest, ClearDestroysEverythingAndTheTrieStaysUsable) {
    for (const char* name : {"tap", "table.sort", "t"})
        Add(name);
    m_trie.Clear();
    EXPECT_EQ(m_alive, 0);
    EXPECT_TRUE(m_trie.GetAll().empty());
    EXPECT_TRUE(m_trie.root().children().empty());
    EXPECT_TRUE(Add("tap"));
    EXPECT_EQ(Found("t"), (Names{"tap"}));
}

TEST_F(SymbolTrieTest, VeryLongKeysNeitherOverflowTheStackNorLeak) {
    const std::string longName(200'000, 'x');
    ASSERT_TRUE(Add(longName));
    ASSERT_TRUE(Add(longName + "y"));
    EXPECT_EQ(m_trie.FindByPrefix(u"xxx").size(), 2u);
    {
        SymbolTrie other;
        other.Insert(SymbolKey(longName), std::make_unique<Counted>("o", &m_alive));
    } // destroyed with a 200,000-node chain
    m_trie.Clear();
    EXPECT_EQ(m_alive, 0);
}

TEST(SymbolKeyTest, ConvertsUtf8ToUtf16CodeUnits) {
    struct Case {
        std::string utf8;
        std::u16string key;
    };
    const Case cases[] = {
        {"", u""},
        {"math.pi", u"math.pi"},
        {"\xE6\x8C\x89\xE9\x92\xAE", u"\u6309\u94AE"}, // 按钮
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},         // one astral character
        {"a\xFF"
         "b",
         u"a\uFFFD"
         u"b"},                        // stray byte
        {"\xE6\x8C", u"\uFFFD"},       // cut sequence
        {"\xC0\xAF", u"\uFFFD\uFFFD"}, // overlong form
        {"\xED\xA0\x80", u"\uFFFD"},   // encoded surrogate
    };
    for (const Case& c : cases)
        EXPECT_EQ(SymbolKey(c.utf8), c.key) << c.utf8;
}

} // namespace
