#include "project/core/recent_projects.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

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

TEST_F(RecentProjectsTest, AnUnreadableListIsStartedAfresh) {
    WriteFileBytes(List(), "<list><li path=\"/x\"/>");
    ASSERT_TRUE(AddRecentProject(List(), "/p/p.kdproj"));
    EXPECT_EQ(ReadRecentProjects(List()), std::vector<std::string>{"/p/p.kdproj"});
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
    EXPECT_EQ(ReadFileBytes(List()), "garbage");
}
