#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <tinyxml2.h>

#include "editor/core/find_history.h"
#include "tests/support/test_support.h"

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

using List = std::vector<std::string>;

namespace {

const char kSettings[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                         "<config findstr=\"old#older\" replacestr=\"r\">\n"
                         "    <node key=\"ProjPath\" val=\"/home/u/项目\" type=\"0\"/>\n"
                         "</config>\n";

std::string Attribute(const std::string& file, const char* name) {
    tinyxml2::XMLDocument doc;
    std::string bytes = ReadFileBytes(file);
    if (doc.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS || !doc.RootElement())
        return "<unparsed>";
    const char* value = doc.RootElement()->Attribute(name);
    return value ? value : "<absent>";
}

} // namespace

TEST(FindHistory, StoredFormSplitsAndJoins) {
    struct Case {
        std::string stored;
        List list;
    };
    const Case splits[] = {
        {"", {}},
        {"a", {"a"}},
        {"a#b#c", {"a", "b", "c"}},
        {"#a##b#", {"a", "b"}},
        {"查找#替换", {"查找", "替换"}},
    };
    for (const Case& c : splits)
        EXPECT_EQ(SplitHistory(c.stored), c.list) << c.stored;

    const Case joins[] = {
        {"", {}},
        {"a#b", {"a", "", "b"}},
        {"1#2#3#4#5#6#7#8#9#10", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}},
        {"a#b", {"a#b"}}, // comes back as two entries
    };
    for (const Case& c : joins)
        EXPECT_EQ(JoinHistory(c.list), c.stored) << c.stored;

    EXPECT_EQ(FindHistoryIndex({"Abc", "abc"}, "abc"), 1);
    EXPECT_EQ(FindHistoryIndex({"Abc"}, "abc"), -1);
}

TEST(FindHistory, SavingKeepsTheRestOfTheSettings) {
    TempDir dir;
    std::string cfg = (dir / "cfg.xml").string();
    WriteFileBytes(cfg, kSettings);

    FindHistories loaded;
    ASSERT_TRUE(LoadFindHistories(cfg, &loaded));
    EXPECT_EQ(loaded.find, (List{"old", "older"}));
    EXPECT_EQ(loaded.replace, (List{"r"}));

    // An empty list leaves its stored value alone.
    ASSERT_TRUE(SaveFindHistories(cfg, {{"new", "old", "older"}, {}}));
    EXPECT_EQ(Attribute(cfg, "findstr"), "new#old#older");
    EXPECT_EQ(Attribute(cfg, "replacestr"), "r");
    std::string bytes = ReadFileBytes(cfg);
    EXPECT_NE(bytes.find("<node key=\"ProjPath\" val=\"/home/u/项目\" type=\"0\"/>"),
              std::string::npos)
        << bytes;
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u) << bytes;

    ASSERT_TRUE(LoadFindHistories(cfg, &loaded));
    EXPECT_EQ(loaded.find, (List{"new", "old", "older"}));
}

TEST(FindHistory, MissingBrokenAndForeignFiles) {
    TempDir dir;
    std::string cfg = (dir / "cfg.xml").string();
    FindHistories loaded{{"x"}, {"y"}};
    EXPECT_FALSE(LoadFindHistories(cfg, &loaded));
    EXPECT_TRUE(loaded.find.empty() && loaded.replace.empty());

    // A missing file is created.
    ASSERT_TRUE(SaveFindHistories(cfg, {{"a"}, {"b"}}));
    EXPECT_EQ(Attribute(cfg, "findstr"), "a");
    EXPECT_EQ(Attribute(cfg, "replacestr"), "b");

    // A broken file is neither read nor overwritten.
    WriteFileBytes(cfg, "<config findstr=\"a\"");
    EXPECT_FALSE(LoadFindHistories(cfg, &loaded));
    EXPECT_FALSE(SaveFindHistories(cfg, {{"c"}, {}}));
    EXPECT_EQ(ReadFileBytes(cfg), "<config findstr=\"a\"");

    // Values written on Windows in GBK read as text.
    WriteFileBytes(cfg, "<config findstr=\"\xC4\xE3#b\"/>");
    ASSERT_TRUE(LoadFindHistories(cfg, &loaded));
    EXPECT_EQ(loaded.find, (List{"你", "b"}));
}
