#include "project/core/new_item.h"

#include "services/settings.h"
#include "base/app_paths.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using testing_support::TempDir;

TEST(NewItemTest, TypeChoicesFollowTheGroup) {
    EXPECT_EQ(NewFileTypeChoices(1), (std::vector<std::string>{"脚本", "文件夹"}));
    EXPECT_EQ(NewFileTypeChoices(2), std::vector<std::string>{"资源"});
    EXPECT_EQ(NewFileTypeChoices(3), std::vector<std::string>{"界面"});
    EXPECT_EQ(NewFileTypeChoices(4), std::vector<std::string>{""});
}

TEST(NewItemTest, ResolvesTypedNames) {
    struct Case {
        const char* typed;
        int preset, choice;
        bool ok;
        const char* name;
        int type;
    };
    const Case cases[] = {
        {"main", 1, 0, true, "main.lua", 1},
        {"sub\\main.txt", 1, 0, true, "main.lua", 1},
        {"sub/main.txt", 1, 0, true, "main.lua", 1},
        {"  padded  ", 1, 0, true, "padded.lua", 1},
        {"lib.old", 1, 1, true, "lib", 0},
        {"a.b.lua", 1, 0, true, "a.b.lua", 1},
        {"layout", 3, 0, true, "layout.ui", 3},
        {"pack", 2, 0, true, "pack.rc", 2},
        {"   ", 1, 0, false, "", 0},
        {"", 2, 0, false, "", 0},
        {".lua", 1, 0, false, "", 0},
        {"sub/", 1, 0, false, "", 0},
        {"...", 1, 1, false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string name = "untouched";
        int type = -1;
        ASSERT_EQ(ResolveNewFileName(c.typed, c.preset, c.choice, &name, &type), c.ok);
        if (c.ok) {
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(type, c.type);
        }
    }
}

TEST(NewItemTest, ProjectFolderIsRememberedAndFallsBack) {
    TempDir dir;
    ASSERT_TRUE(InitAppPaths(dir.str()));
    // Nothing stored yet: "script" under the application folder, created.
    EXPECT_EQ(InitialProjectFolder(), GetAppPath() + "script");
    EXPECT_TRUE(fs::is_directory(GetAppPath() + "script"));

    std::string folder = dir.str();
    EXPECT_EQ(AcceptNewProject("", &folder), "项目名称不能设置为空。");
    std::string empty;
    EXPECT_EQ(AcceptNewProject("p", &empty), "路径名称不能设置为空。");
    fs::create_directory(dir / "work");
    folder = (dir / "work").string();
    EXPECT_EQ(AcceptNewProject("p", &folder), "");
    EXPECT_EQ(folder, (dir / "work").string() + "/");
    std::string stored;
    ASSERT_TRUE(GetConfigValue("projpath", &stored));
    EXPECT_EQ(stored, folder);
    EXPECT_EQ(InitialProjectFolder(), folder);

    RememberProjectFolder((dir / "gone").string());
    EXPECT_EQ(InitialProjectFolder(), GetAppPath() + "script");
}
