#include "base/atomic_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

size_t EntriesIn(const fs::path& folder) {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        ++n, (void)entry;
    return n;
}

} // namespace

// Where the bytes land and what stays of the old file, for the shapes a saved path takes.
TEST(AtomicFile, WritesThroughLinksAndKeepsTheMode) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> setUp; // makes "name" (and what it points at)
        const char* landsIn;                        // relative to the folder
        mode_t mode;                                // expected afterwards
    } cases[] = {
        {"new file", [](const fs::path&) {}, "name", 0644},
        {"existing file keeps its mode",
         [](const fs::path& d) {
             WriteFileBytes(d / "name", "old");
             fs::permissions(d / "name", fs::perms(0600));
         },
         "name", 0600},
        {"absolute link",
         [](const fs::path& d) {
             WriteFileBytes(d / "real", "old");
             fs::permissions(d / "real", fs::perms(0640));
             fs::create_symlink(d / "real", d / "name");
         },
         "real", 0640},
        {"relative link into a subfolder",
         [](const fs::path& d) {
             WriteFileBytes(d / "sub" / "real", "old");
             fs::permissions(d / "sub" / "real", fs::perms(0755));
             fs::create_symlink("sub/real", d / "name");
         },
         "sub/real", 0755},
        {"chain of links",
         [](const fs::path& d) {
             WriteFileBytes(d / "real", "old");
             fs::permissions(d / "real", fs::perms(0604));
             fs::create_symlink("real", d / "middle");
             fs::create_symlink("middle", d / "name");
         },
         "real", 0604},
        {"link to a file not there yet",
         [](const fs::path& d) { fs::create_symlink("later", d / "name"); }, "later", 0644},
    };
    mode_t mask = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.setUp(dir.path());
        bool wasLink = fs::is_symlink(dir / "name");
        std::string error;
        ASSERT_TRUE(WriteFileAtomic((dir / "name").string(), "new bytes", &error)) << error;
        EXPECT_EQ(ReadFileBytes(dir / c.landsIn), "new bytes");
        EXPECT_EQ(ModeOf(dir / c.landsIn), c.mode);
        EXPECT_EQ(fs::is_symlink(dir / "name"), wasLink);
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string().rfind(".", 0), std::string::npos)
                << "temporary file left: " << entry.path();
    }
    ::umask(mask);
}

TEST(AtomicFile, RefusalsLeaveTheOldFileAndNoTemporary) {
    TempDir dir;
    WriteFileBytes(dir / "keep", "old");
    fs::create_directories(dir / "folder");
    struct Case {
        const char* what;
        std::string path;
    } cases[] = {
        {"empty path", ""},
        {"a folder", (dir / "folder").string()},
        {"a path ending in a separator", dir.str() + "/keep/"},
        {"a missing folder", (dir / "none" / "x").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(WriteFileAtomic(c.path, "new", &error));
        EXPECT_FALSE(error.empty());
    }
    // A writer that fails on its own (a zip writer on fd()) keeps the old file too.
    {
        AtomicFile file((dir / "keep").string());
        ASSERT_TRUE(file.ok()) << file.error();
        EXPECT_TRUE(file.Write("half"));
        file.Fail("the archive could not be finished");
        EXPECT_FALSE(file.Commit());
        EXPECT_EQ(file.error(), "the archive could not be finished");
    }
    EXPECT_EQ(ReadFileBytes(dir / "keep"), "old");
    EXPECT_EQ(EntriesIn(dir.path()), 2u);
    if (::geteuid() != 0) { // root may write any file
        fs::permissions(dir / "keep", fs::perms(0444));
        std::string error;
        EXPECT_FALSE(WriteFileAtomic((dir / "keep").string(), "new", &error));
        EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
        EXPECT_EQ(ReadFileBytes(dir / "keep"), "old");
    }
}
