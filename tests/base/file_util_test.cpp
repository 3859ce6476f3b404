#include "base/file_util.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

TEST(FileUtil, PathPiecesTable) {
    struct Case {
        const char* path;
        const char* folder;
        const char* extension;
    } cases[] = {
        {"C:\\a\\b.lua", "C:\\a\\", "lua"},
        {"b.lua", "b.lua", "lua"},
        {"/home/u/a.b.lua", "/home/u/", "lua"},
        {"Makefile", "Makefile", "Makefile"},
        {"/p/a.d/Makefile", "/p/a.d/", "/p/a.d/Makefile"}, // a dot in a folder is no extension
        {"/p/dir/", "/p/dir/", "/p/dir/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFolderOfPath(c.path), c.folder) << c.path;
        EXPECT_EQ(GetFileExtension(c.path), c.extension) << c.path;
    }
}

TEST(FileUtil, NamesOfExistingFiles) {
    TempDir dir;
    WriteFileBytes(dir / "my p" / "main.lua", "");
    WriteFileBytes(dir / "my p" / "Makefile", "");
    WriteFileBytes(dir / "my p" / "文件.tar.gz", "");
    struct Case {
        std::string path, name, title;
    } cases[] = {
        {dir.str() + "/my p/main.lua", "main.lua", "main"},
        {dir.str() + "/my p/Makefile", "Makefile", "Makefile"},
        {dir.str() + "/my p/文件.tar.gz", "文件.tar.gz", "文件.tar"},
        {dir.str() + "/my p/missing.lua", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFileNameOfPath(c.path), c.name) << c.path;
        EXPECT_EQ(GetFileTitleOfPath(c.path), c.title) << c.path;
    }
}

TEST(FileUtil, SplitPathTable) {
    TempDir dir;
    fs::create_directories(dir / "a b");
    struct Case {
        std::string path, folder, extension, name;
    } cases[] = {
        {dir.str() + "/a b/x.lua", dir.str() + "/a b", ".lua", "x"},
        {dir.str() + "/missing/x.lua", "", ".lua", "x"},
        {"noext", "", "", "noext"},
        {"/x.tar.gz", "/", ".gz", "x.tar"},
    };
    for (const auto& c : cases) {
        std::string folder = "?", extension = "?", name = "?";
        SplitPath(c.path, &folder, &extension, &name);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(extension, c.extension) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
    SplitPath("a/b.c", nullptr, nullptr, nullptr); // null outs are fine
}

TEST(FileUtil, IsDirectoryTable) {
    TempDir dir;
    fs::create_directories(dir / "d");
    WriteFileBytes(dir / "f", "x");
    fs::create_directory_symlink(dir / "d", dir / "link");
    struct Case {
        std::string path;
        bool expected;
    } cases[] = {
        {dir.str() + "/d", true},        {dir.str() + "/d/", true},
        {dir.str() + "/d\\", false},     {dir.str() + "/f", false},
        {dir.str() + "/link", false}, // a link to a folder is no folder of its own
        {dir.str() + "/missing", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDirectory(c.path), c.expected) << c.path;
}

TEST(FileUtil, CreateNewFileAndSubfolder) {
    TempDir dir;
    std::string file = dir.str() + "/new 文件.lua";
    EXPECT_TRUE(CreateNewFile(file));
    EXPECT_FALSE(CreateNewFile(file)); // must not exist yet
    EXPECT_FALSE(CreateNewFile(dir.str() + "/missing/x"));
    EXPECT_EQ(fs::file_size(file), 0u);

    EXPECT_FALSE(EnsureSubfolder("", "x"));
    EXPECT_TRUE(EnsureSubfolder(dir.str(), "proj"));
    EXPECT_TRUE(EnsureSubfolder(dir.str() + "/", "proj2"));
    EXPECT_FALSE(EnsureSubfolder(dir.str(), "proj")); // exists: not newly created
    EXPECT_TRUE(fs::is_directory(dir / "proj2"));
}

TEST(FileUtil, DeleteFolderRefusesDangerousPaths) {
    // The rule alone for the paths no test may ever hand to a deletion.
    std::string home = GetHomeFolder();
    const std::string refused[] = {"",
                                   "/",
                                   "//",
                                   "/.",
                                   "/..",
                                   "/usr/..",
                                   "relative/dir",
                                   "./x",
                                   home,
                                   home + "/",
                                   home + "/sub/.."};
    for (const auto& path : refused)
        EXPECT_FALSE(CanDeleteFolder(path)) << path;
    EXPECT_TRUE(CanDeleteFolder("/tmp/some folder"));

    // The deletion itself, with a stand-in home folder.
    TempDir dir;
    std::filesystem::create_directories(dir / "home" / "sub");
    const char* saved = std::getenv("HOME");
    std::string keep = saved ? saved : "";
    ::setenv("HOME", (dir.str() + "/home").c_str(), 1);
    bool deletedHome = DeleteFolder(dir.str() + "/home/sub/..");
    bool deletedRelative = DeleteFolder("relative");
    if (saved)
        ::setenv("HOME", keep.c_str(), 1);
    else
        ::unsetenv("HOME");
    EXPECT_FALSE(deletedHome);
    EXPECT_FALSE(deletedRelative);
    EXPECT_TRUE(fs::exists(dir / "home" / "sub"));
}

TEST(FileUtil, DeleteFolderRemovesTreeButNeverFollowsLinks) {
    TempDir dir;
    WriteFileBytes(dir / "keep" / "precious.txt", "keep me");
    WriteFileBytes(dir / "doomed" / "a" / "b" / "c.lua", "x");
    WriteFileBytes(dir / "doomed" / "名 字.txt", "y");
    fs::create_directory_symlink(dir / "keep", dir / "doomed" / "a" / "link-to-keep");
    fs::create_symlink(dir / "keep" / "precious.txt", dir / "doomed" / "file-link");

    EXPECT_TRUE(DeleteFolder(dir.str() + "/doomed"));
    EXPECT_FALSE(fs::exists(dir / "doomed"));
    EXPECT_EQ(ReadFileBytes(dir / "keep" / "precious.txt"), "keep me");

    // The folder itself given as a link: refused, nothing touched.
    fs::create_directory_symlink(dir / "keep", dir / "alias");
    EXPECT_FALSE(DeleteFolder(dir.str() + "/alias"));
    EXPECT_TRUE(fs::exists(dir / "keep" / "precious.txt"));
    EXPECT_FALSE(DeleteFolder(dir.str() + "/missing"));
}

TEST(FileUtil, ReadFiles) {
    TempDir dir;
    WriteFileBytes(dir / "nul.txt", std::string("before\0after", 12));
    WriteFileBytes(dir / "empty", "");
    EXPECT_EQ(ReadTextFile((dir / "nul.txt").string()), "before");
    EXPECT_EQ(ReadTextFile((dir / "missing").string()), "");
    std::string bytes = "untouched";
    EXPECT_FALSE(ReadWholeFile((dir / "empty").string(), &bytes));
    EXPECT_FALSE(ReadWholeFile((dir / "missing").string(), &bytes));
    EXPECT_FALSE(ReadWholeFile(dir.str(), &bytes)); // a folder
    EXPECT_EQ(bytes, "untouched");
    ASSERT_TRUE(ReadWholeFile((dir / "nul.txt").string(), &bytes));
    EXPECT_EQ(bytes.size(), 12u);
}

TEST(FileUtil, WriteWholeFileReplacesAtomically) {
    TempDir dir;
    std::string path = dir.str() + "/目标 file.bin";
    std::string big(3 * 1024 * 1024 + 7, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 131);
    ASSERT_TRUE(WriteWholeFile(path, big));
    EXPECT_EQ(ReadFileBytes(path), big);
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(WriteWholeFile(path, ""));
    EXPECT_EQ(fs::file_size(path), 0u);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // the old file's mode is kept

    // Writing through a link updates the target and keeps the link.
    WriteFileBytes(dir / "real.txt", "old");
    fs::create_symlink(dir / "real.txt", dir / "link.txt");
    ASSERT_TRUE(WriteTextFile((dir / "link.txt").string(), "new"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(ReadFileBytes(dir / "real.txt"), "new");

    EXPECT_FALSE(WriteWholeFile("", "x"));
    EXPECT_FALSE(WriteWholeFile(dir.str() + "/no such folder/x", "x"));
    EXPECT_FALSE(WriteWholeFile(dir.str() + "/", "x"));
}

TEST(FileUtil, ShortWriteIsAFailureAndKeepsTheOldFile) {
    TempDir dir;
    std::string path = dir.str() + "/cfg.xml";
    WriteFileBytes(path, "old content");
    // A file-size limit turns the write into a short write followed by EFBIG.
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool written = WriteWholeFile(path, std::string(10000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFileBytes(path), "old content");
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1); // no temporary file left behind
}

TEST(FileUtil, WriteUtf8FileConvertsGbk) {
    TempDir dir;
    std::string path = dir.str() + "/tmp.dat";
    ASSERT_TRUE(WriteUtf8File(path, "print('\xD6\xD0')"));
    EXPECT_EQ(ReadFileBytes(path), "print('中')");
}

TEST(FileUtil, ValidateFileNameTable) {
    struct Case {
        std::string name, extension;
        bool ok;
        std::string after;
    } cases[] = {
        {"  abc  ", ".lua", true, "abc"}, // a bare name: no extension added
        {"   ", ".lua", false, ""},
        {"d\\ab.c", ".lua", false, "d\\ab.c"},
        {"d\\abc.LUA", ".lua", false, "d\\abc.LUA"},
        {"d\\abc", ".lua", true, "d\\abc.lua"},
        {"d/abc", "*", true, "d/abc"},
        {"d\\", ".lua", false, "d\\"},
        {"主 程序", ".lua", true, "主 程序"},
        // Every name is checked, not only those with a folder.
        {"a:b", ".lua", false, "a:b"},
        {"a*b", ".lua", false, "a*b"},
        {"..", ".lua", false, ".."},
        {"v1.2", ".lua", false, "v1.2"},
        {"a\tb", ".lua", false, "a\tb"},
    };
    for (auto c : cases) {
        std::string name = c.name;
        EXPECT_EQ(ValidateFileName(name, c.extension), c.ok) << c.name;
        EXPECT_EQ(name, c.after) << c.name;
    }
}

TEST(FileUtil, LocalAppDataFollowsXdg) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    std::string keep = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", "/x/data/", 1);
    EXPECT_EQ(GetLocalAppDataPath(), "/x/data");
    ::setenv("XDG_DATA_HOME", "relative", 1); // ignored, as the XDG rules say
    EXPECT_EQ(GetLocalAppDataPath(), GetHomeFolder() + "/.local/share");
    if (saved)
        ::setenv("XDG_DATA_HOME", keep.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

} // namespace

// One file reached through a link to its folder, a link to itself, or ".." is one path.
TEST(FileUtil, CanonicalPathTable) {
    TempDir dir;
    const std::string real = CanonicalPath(dir.str()); // the temp folder may itself be a link
    fs::create_directories(dir / "proj" / "脚本");
    WriteFileBytes(dir / "proj" / "脚本" / "main.lua", "x");
    fs::create_directory_symlink(dir / "proj", dir / "link");
    fs::create_symlink(dir / "proj" / "脚本" / "main.lua", dir / "file-link.lua");
    const struct {
        std::string path, canonical;
    } cases[] = {
        {dir.str() + "/proj/脚本/main.lua", real + "/proj/脚本/main.lua"},
        {dir.str() + "/link/脚本/main.lua", real + "/proj/脚本/main.lua"},
        {dir.str() + "/file-link.lua", real + "/proj/脚本/main.lua"},
        {dir.str() + "/link/./脚本/../脚本//main.lua", real + "/proj/脚本/main.lua"},
        {dir.str() + "/link/", real + "/proj"},
        // Beyond what exists: the existing part resolved, the rest as given.
        {dir.str() + "/link/脚本/new.lua", real + "/proj/脚本/new.lua"},
        {dir.str() + "/link/gone/../脚本/new.lua", real + "/proj/脚本/new.lua"},
        {dir.str() + "/link/gone/sub/./a.lua", real + "/proj/gone/sub/a.lua"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CanonicalPath(c.path), c.canonical) << c.path;
    EXPECT_EQ(CanonicalPath("/"), "/");
    EXPECT_EQ(CanonicalPath(fs::current_path().string() + "/x/.."), CanonicalPath("."));
}

// A rewrite, a replacement and a deletion each change the stamp; reading does not.
TEST(FileUtil, FileStampSeesChanges) {
    TempDir dir;
    const std::string path = (dir / "a.lua").string();
    EXPECT_FALSE(ReadFileStamp(path).exists);
    WriteFileBytes(path, "one");
    FileStamp first = ReadFileStamp(path);
    EXPECT_TRUE(first.exists);
    EXPECT_EQ(first.size, 3u);
    EXPECT_EQ(ReadTextFile(path), "one");
    EXPECT_EQ(ReadFileStamp(path), first);

    // Same size, same time (set back): the new inode still tells.
    std::string replacement = (dir / "b.lua").string();
    WriteFileBytes(replacement, "two");
    struct timespec times[2] = {{0, UTIME_OMIT},
                                {first.modifiedNs / 1000000000, first.modifiedNs % 1000000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, replacement.c_str(), times, 0), 0);
    ASSERT_EQ(::rename(replacement.c_str(), path.c_str()), 0);
    FileStamp replaced = ReadFileStamp(path);
    EXPECT_NE(replaced, first);
    EXPECT_EQ(replaced.modifiedNs, first.modifiedNs);

    // Rewritten in place with another size.
    { std::ofstream(path, std::ios::app) << "more"; }
    EXPECT_NE(ReadFileStamp(path), replaced);
    EXPECT_EQ(ReadFileStamp(path).inode, replaced.inode);

    fs::remove(path);
    EXPECT_FALSE(ReadFileStamp(path).exists);
    fs::create_directory(path);
    EXPECT_FALSE(ReadFileStamp(path).exists); // a folder is no file
}
