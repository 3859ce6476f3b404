// Resource packages on disk: listing, adding, deleting, clearing and extracting.

#include "project/core/assets_package.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/gbk.h"
#include "project/core/project_create.h"
#include "tests/project/core/archive_entries.h"
#include "tests/support/test_support.h"
#include "zip/zip.h"

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

using project_test::WritePackage;

std::vector<std::string> Names(const std::string& package) {
    std::vector<ResPackageFile> files;
    EXPECT_EQ(ListResPackage(package, &files), ZipOk);
    std::vector<std::string> names;
    for (const ResPackageFile& f : files)
        names.push_back(f.name);
    return names;
}

// Every entry name as stored, folders included.
std::vector<std::string> RawNames(const std::string& package) {
    std::vector<std::string> names;
    ZipHandle* zip = UnzipOpen(package);
    EXPECT_NE(zip, nullptr);
    if (!zip)
        return names;
    ZipEntry e;
    UnzipGetItem(zip, -1, &e);
    for (int i = 0, n = e.index; i < n; i++) {
        UnzipGetItem(zip, i, &e);
        names.push_back(e.name);
    }
    UnzipClose(zip);
    return names;
}

std::string EntryData(const std::string& package, const std::string& rawName) {
    ZipHandle* zip = UnzipOpen(package);
    EXPECT_NE(zip, nullptr);
    std::string data;
    ZipEntry e;
    UnzipGetItem(zip, -1, &e);
    for (int i = 0, n = e.index; i < n; i++) {
        UnzipGetItem(zip, i, &e);
        if (rawName == e.name) {
            data.resize(e.unc_size);
            EXPECT_EQ(UnzipItem(zip, i, data.data(), e.unc_size), ZipOk);
        }
    }
    UnzipClose(zip);
    return data;
}

class AssetsPackageTest : public testing::Test {
protected:
    std::string Package() const { return (m_dir / "demo.rc").string(); }
    std::string DiskFile(const std::string& name, const std::string& data) {
        fs::path p = m_dir / "disk" / name;
        fs::create_directories(p.parent_path());
        WriteFileBytes(p, data);
        return p.string();
    }
    TempDir m_dir;
};

} // namespace

TEST_F(AssetsPackageTest, ListsFilesBelowResInArchiveOrder) {
    WritePackage(Package(), {{"res", "", true},
                             {"res/b.png", "bbbb"},
                             {"other/skip.txt", "x"},
                             {Utf8ToGbk("res/图标.png"), std::string(1536, 'i')},
                             {"res/sub", "", true},
                             {"res/sub/a.bmp", "aa"},
                             {"top.txt", "t"},
                             {"resource/x.txt", "no"}});
    std::vector<ResPackageFile> files;
    ASSERT_EQ(ListResPackage(Package(), &files), ZipOk);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "b.png");
    EXPECT_EQ(files[0].size, 4u);
    EXPECT_EQ(files[1].name, "图标.png");
    EXPECT_EQ(files[1].size, 1536u);
    EXPECT_EQ(files[2].name, "sub/a.bmp");
}

TEST_F(AssetsPackageTest, NewPackageListsNothing) {
    ASSERT_TRUE(CreateEmptyResPackage(Package()));
    EXPECT_TRUE(Names(Package()).empty());
}

TEST_F(AssetsPackageTest, UnreadablePackagesSayWhy) {
    std::vector<ResPackageFile> files{{"stale", 1}};
    EXPECT_EQ(ListResPackage(Package(), &files), ZipErrNotFound);
    EXPECT_TRUE(files.empty());

    WriteFileBytes(Package(), "this is not a zip archive at all");
    EXPECT_EQ(ListResPackage(Package(), &files), ZipErrCorrupt);
    EXPECT_EQ(DescribeResPackageError("/p/x.rc", ZipErrCorrupt),
              "资源包/p/x.rc已损坏或不是zip文件");

    // A package cut off in the middle loses its directory.
    WritePackage(Package(), {{"res/a.png", std::string(4000, 'a')}});
    std::string bytes = ReadFileBytes(Package());
    WriteFileBytes(Package(), bytes.substr(0, bytes.size() / 2));
    EXPECT_NE(ListResPackage(Package(), &files), ZipOk);
    EXPECT_TRUE(files.empty());
}

TEST_F(AssetsPackageTest, AddStoresGbkNameUnderResAndReplacesIgnoringCase) {
    ASSERT_TRUE(CreateEmptyResPackage(Package()));
    ASSERT_EQ(AddFileToResPackage(Package(), DiskFile("背景.png", "one"), "背景.png"), ZipOk);
    ASSERT_EQ(AddFileToResPackage(Package(), DiskFile("Logo.PNG", "old"), "Logo.PNG"), ZipOk);
    ASSERT_EQ(AddFileToResPackage(Package(), DiskFile("logo.png", "new"), "logo.png"), ZipOk);
    EXPECT_EQ(RawNames(Package()),
              (std::vector<std::string>{"res/", Utf8ToGbk("res/背景.png"), "res/logo.png"}));
    EXPECT_EQ(EntryData(Package(), "res/logo.png"), "new");
    EXPECT_EQ(Names(Package()), (std::vector<std::string>{"背景.png", "logo.png"}));
}

TEST_F(AssetsPackageTest, AddCreatesAMissingPackageAndRefusesBadInput) {
    ASSERT_EQ(AddFileToResPackage(Package(), DiskFile("a.txt", "a"), "a.txt"), ZipOk);
    EXPECT_EQ(Names(Package()), std::vector<std::string>{"a.txt"});
    std::string before = ReadFileBytes(Package());
    EXPECT_NE(AddFileToResPackage(Package(), (m_dir / "missing.png").string(), "missing.png"),
              ZipOk);
    // A name GBK cannot hold would be stored wrongly.
    EXPECT_NE(AddFileToResPackage(Package(), DiskFile("e.txt", "e"), "😀.txt"), ZipOk);
    EXPECT_NE(AddFileToResPackage(Package(), DiskFile("f.txt", "f"), ""), ZipOk);
    EXPECT_EQ(ReadFileBytes(Package()), before);
}

TEST_F(AssetsPackageTest, DeleteRemovesOnlyTheNamedFilesAndKeepsTheFolder) {
    WritePackage(Package(), {{"res", "", true},
                             {"res/a.png", "a"},
                             {Utf8ToGbk("res/中文.txt"), "c"},
                             {"res/sub/b.png", "b"},
                             {"keep.txt", "k"}});
    ASSERT_EQ(DeleteFromResPackage(Package(), {"中文.txt", "sub/b.png", ""}), ZipOk);
    EXPECT_EQ(RawNames(Package()), (std::vector<std::string>{"res/", "res/a.png", "keep.txt"}));
    // Nothing to delete leaves the file alone.
    std::string before = ReadFileBytes(Package());
    EXPECT_EQ(DeleteFromResPackage(Package(), {}), ZipOk);
    EXPECT_EQ(ReadFileBytes(Package()), before);
}

TEST_F(AssetsPackageTest, FailedRewriteLeavesThePackageIntact) {
    std::string payload = "PAYLOAD-" + std::string(64, 'p');
    WritePackage(Package(), {{"res", "", true}, {"res/a.gz", payload}, {"res/b.png", "b"}});
    std::string bytes = ReadFileBytes(Package());
    size_t at = bytes.find(payload);
    ASSERT_NE(at, std::string::npos) << "compressed formats are stored as they are";
    bytes[at + 10] ^= 0x55; // the CRC no longer matches
    WriteFileBytes(Package(), bytes);

    EXPECT_EQ(DeleteFromResPackage(Package(), {"b.png"}), ZipErrCrc);
    EXPECT_NE(AddFileToResPackage(Package(), DiskFile("c.png", "c"), "c.png"), ZipOk);
    EXPECT_FALSE(ClearResPackage(m_dir.str() + "/no-such-folder/x.rc"));
    EXPECT_EQ(ReadFileBytes(Package()), bytes);
    for (const auto& entry : fs::directory_iterator(m_dir.path())) {
        if (!entry.is_directory()) {
            EXPECT_EQ(entry.path().filename(), "demo.rc") << "no temporary file left";
        }
    }
}

TEST_F(AssetsPackageTest, ClearLeavesAValidArchiveWithoutEntries) {
    WritePackage(Package(), {{"res", "", true}, {"res/a.png", "a"}});
    ASSERT_TRUE(ClearResPackage(Package()));
    EXPECT_TRUE(RawNames(Package()).empty());
    EXPECT_TRUE(Names(Package()).empty());
}

TEST_F(AssetsPackageTest, ExtractsChosenFilesOrEverything) {
    WritePackage(Package(), {{"res", "", true},
                             {"res/a.png", "A"},
                             {Utf8ToGbk("res/子/图.png"), "T"},
                             {"res/c.txt", "C"}});
    fs::path chosen = m_dir / "chosen";
    fs::create_directories(chosen);
    ASSERT_TRUE(ExtractFromResPackage(Package(), chosen.string(), {"a.png", "子/图.png"}));
    EXPECT_EQ(ReadFileBytes(chosen / "res/a.png"), "A");
    EXPECT_EQ(ReadFileBytes(chosen / "res/子/图.png"), "T");
    EXPECT_FALSE(fs::exists(chosen / "res/c.txt"));

    fs::path all = m_dir / "all";
    fs::create_directories(all);
    ASSERT_TRUE(ExtractFromResPackage(Package(), all.string(), {}));
    EXPECT_EQ(ReadFileBytes(all / "res/c.txt"), "C");
    EXPECT_EQ(ReadFileBytes(all / "res/子/图.png"), "T");
}

TEST_F(AssetsPackageTest, ExtractFailuresAreReported) {
    fs::path out = m_dir / "out";
    fs::create_directories(out);
    EXPECT_FALSE(ExtractFromResPackage(Package(), out.string(), {"a.png"})) << "no package";
    WritePackage(Package(), {{"res/a|b.png", "x"}});
    EXPECT_FALSE(ExtractFromResPackage(Package(), out.string(), {"a|b.png"}));
    WriteFileBytes(m_dir / "blocker", "file in the way");
    EXPECT_FALSE(ExtractFromResPackage(Package(), (m_dir / "blocker").string(), {}));
}

TEST(AssetsNamesTest, SizesNamesAndKeys) {
    struct {
        uint64_t size;
        const char* text;
    } sizes[] = {{0, "0字节"},    {1000, "1000字节"}, {1023, "1023字节"},
                 {1024, "1KB"},   {1536, "1KB"},      {1048575, "1023KB"},
                 {1048576, "1M"}, {3145728, "3M"},    {5000000000, "4768M"}};
    for (const auto& c : sizes)
        EXPECT_EQ(FormatResFileSize(c.size), c.text) << c.size;

    EXPECT_EQ(ResNameOfDiskFile("/home/u/图片/背景.png"), "背景.png");
    EXPECT_EQ(ResNameOfDiskFile("C:\\pics\\a.bmp"), "a.bmp");
    EXPECT_EQ(ResEntryName("sub/a.png"), "res/sub/a.png");
    EXPECT_EQ(ResIconKey("sub.d/a.PNG"), ".PNG");
    EXPECT_EQ(ResIconKey("sub.d/README"), "");
    EXPECT_TRUE(SameResName("Logo.PNG", "logo.png"));
    EXPECT_TRUE(SameResName("图.png", "图.PNG"));
    EXPECT_FALSE(SameResName("图.png", "图.jpg"));
}
