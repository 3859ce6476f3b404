#include "base/app_paths.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

// Only the build's own program folder keeps data beside the program when nobody names one: a
// copy anywhere else, writable or not (root may write everywhere), keeps it in the user's folder.
TEST(AppPaths, OnlyTheBuildsProgramFolderIsABuildFolder) {
    testing_support::TempDir dir;
    const std::string built = GetExecutableFolder(); // the tests run from the build's folder
    fs::create_directory_symlink(built, dir / "link");
    fs::create_directories(dir / "copy");
    const struct {
        std::string folder;
        bool build;
    } cases[] = {
        {built, true},
        {dir.str() + "/link", true},
        {dir.str() + "/link/", true},
        {dir.str() + "/copy", false},
        {dir.str() + "/missing", false},
        {"", false},
        {"/usr/lib/quobin", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsBuildProgramFolder(c.folder), c.build) << c.folder;
}
