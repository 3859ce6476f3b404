#include "project/core/recent_projects.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";

class RecentProjectsTest : public ::testing::Test {
protected:
    std::string List() const { return (m_dir / "hisproj.xml").string(); }
    std::string Project(const std::string& name) {
        std::string path = (m_dir / name).string();
        WriteFileBytes(path, "x");
        return path;
    }
    std::vector<std::string> Load() {
        std::vector<std::string> opened;
        LoadRecentProjects(List(), [&](const std::string& p) { opened.push_back(p); });
        return opened;
    }
    TempDir m_dir;
};

} // namespace

TEST_F(RecentProjectsTest, AddStartsAListAndKeepsEveryEntry) {
    std::string a = Project("a/a.kdproj");
    ASSERT_TRUE(AddRecentProject(List(), a));
    EXPECT_EQ(ReadFileBytes(List()),
              std::string(kDecl) + "<list>\n    <li path=\"" + a + "\"/>\n</list>\n");
    ASSERT_TRUE(AddRecentProject(List(), a));
    ASSERT_TRUE(AddRecentProject(List(), m_dir.str() + "//b/./b.kdproj"));
    EXPECT_EQ(ReadRecentProjects(List()),
              (std::vector<std::string>{a, a, m_dir.str() + "/b/b.kdproj"}));
}

// A damaged list is kept beside as ".bad"; its whole entries carry on, whichever call meets it.
TEST_F(RecentProjectsTest, ADamagedListKeepsItsWholeEntriesAndACopy) {
    const std::string cut = std::string(kDecl) +
                            "<list>\n    <li path=\"/p/a.kdproj\"/>\n    <li path=\"/p/b.kdproj\">"
                            "</li>\n    <li path=\"/p/c.kd";
    const std::string bad = List() + ".bad";
    struct Case {
        const char* what;
        std::function<void()> call;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases = {
        {"add",
         [&] { ASSERT_TRUE(AddRecentProject(List(), "/p/new.kdproj")); },
         {"/p/a.kdproj", "/p/b.kdproj", "/p/new.kdproj"}},
        {"remove",
         [&] { ASSERT_TRUE(RemoveRecentProject(List(), "/p/a.kdproj")); },
         {"/p/b.kdproj"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(bad);
        WriteFileBytes(List(), cut);
        EXPECT_TRUE(ReadRecentProjects(List()).empty());
        c.call();
        EXPECT_EQ(ReadRecentProjects(List()), c.after);
        EXPECT_EQ(ReadFileBytes(bad), cut);
    }

    // At start-up the whole entries are opened; a damaged tag and what is no tag are not.
    std::string a = Project("a.kdproj"), b = Project("b.kdproj");
    WriteFileBytes(List(), "<list><li path=\"" + a + "\"/><li path=\"" + b +
                               "\" path=\"twice\"/><li path=\"" + b + "\"/><lix path=\"" + a +
                               "\"/> <li path=\"" + a + "\"");
    EXPECT_EQ(Load(), (std::vector<std::string>{a, b}));
    EXPECT_EQ(ReadRecentProjects(List()), (std::vector<std::string>{a, b}));
}

TEST_F(RecentProjectsTest, ListsBeyondTheLimitsAreNotParsed) {
    std::string a = Project("a.kdproj");
    std::string attributes;
    for (int i = 0; i < 300; ++i)
        attributes += " a" + std::to_string(i) + "=\"\"";
    WriteFileBytes(List(), "<list><li path=\"" + a + "\"" + attributes + "/></list>");
    EXPECT_TRUE(ReadRecentProjects(List()).empty());
    EXPECT_TRUE(Load().empty());
    EXPECT_TRUE(std::filesystem::exists(List() + ".bad"));
}

TEST_F(RecentProjectsTest, RemoveTakesTheFirstMatchOnly) {
    WriteFileBytes(List(), std::string(kDecl) +
                               "<other><li path=\"/p/a.kdproj\"/><li path=\"/p//a.kdproj\"/>"
                               "<li path=\"/p/b.kdproj\"/></other>");
    ASSERT_TRUE(RemoveRecentProject(List(), "/p/./a.kdproj"));
    EXPECT_EQ(ReadRecentProjects(List()),
              (std::vector<std::string>{"/p//a.kdproj", "/p/b.kdproj"}));
    ASSERT_TRUE(RemoveRecentProject(List(), "/p/none.kdproj"));
    EXPECT_EQ(ReadRecentProjects(List()).size(), 2u);

    std::filesystem::remove(List());
    EXPECT_FALSE(RemoveRecentProject(List(), "/p/b.kdproj"));
    EXPECT_FALSE(std::filesystem::exists(List()));
}

TEST_F(RecentProjectsTest, StartUpReopensOnceAndDropsVanishedFiles) {
    std::string a = Project("a.kdproj"), b = Project("b.kdproj");
    std::filesystem::create_directory(m_dir / "folder.kdproj");
    WriteFileBytes(List(), std::string(kDecl) +
                               "<list>"
                               "<li path=\"" +
                               a +
                               "\"/>"
                               "<li path=\"" +
                               m_dir.str() +
                               "/gone.kdproj\"/>"
                               "<li path=\"" +
                               b +
                               "\"/>"
                               "<li/>"
                               "<li path=\"" +
                               m_dir.str() +
                               "/folder.kdproj\"/>"
                               "<li path=\"" +
                               a +
                               "\"/>"
                               "</list>");
    EXPECT_EQ(Load(), (std::vector<std::string>{a, b}));
    EXPECT_EQ(ReadRecentProjects(List()), (std::vector<std::string>{a, b, a}));
}

TEST_F(RecentProjectsTest, StartUpWithoutAListDoesNothing) {
    EXPECT_TRUE(Load().empty());
    EXPECT_FALSE(std::filesystem::exists(List()));
    WriteFileBytes(List(), "garbage");
    EXPECT_TRUE(Load().empty());
    EXPECT_EQ(ReadFileBytes(List() + ".bad"), "garbage");
}
