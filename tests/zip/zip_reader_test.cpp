#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/test_support.h"
#include "tests/zip/zip_test_util.h"
#include "zip/zip.h"
#include "zip/zip_names.h"
#include "zip/zip_time.h"

using namespace ziptest;

namespace {

class ZipReaderTest : public ZipTest {
protected:
    static void Set32(std::string& s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            s[at + i] = static_cast<char>(v >> (8 * i));
    }

    static size_t CentralOffset(const std::string& zip) { return Get32(zip, zip.size() - 22 + 16); }

    void SetFileTime(const fs::path& p, time_t t) {
        timespec times[2] = {{t, 0}, {t, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    }

    static time_t MTime(const fs::path& p) {
        struct stat st {};
        stat(p.c_str(), &st);
        return st.st_mtime;
    }

    // Extracts every entry by its own name below `out`, as the program's routines do.
    static void ExtractAll(const std::string& zip, const fs::path& out) {
        ZipHandle* h = UnzipOpen(zip);
        ASSERT_NE(h, nullptr) << zip;
        ASSERT_EQ(UnzipSetBaseDir(h, out.string()), ZipOk);
        ZipEntry e;
        ASSERT_EQ(UnzipGetItem(h, -1, &e), ZipOk);
        int count = e.index;
        for (int i = 0; i < count; i++) {
            ASSERT_EQ(UnzipGetItem(h, i, &e), ZipOk);
            ASSERT_EQ(UnzipItem(h, i, std::string(e.name)), ZipOk) << e.name;
        }
        UnzipClose(h);
    }
};

int Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

} // namespace

TEST_F(ZipReaderTest, InfoZipArchiveExtractsByteExactWithTimes) {
    fs::path src = m_dir / "src";
    WriteFileBytes(src / "a.txt", TextCorpus(100000));
    WriteFileBytes(src / "sub" / "b.bin", RandomBytes(70000, 1));
    WriteFileBytes(src / "sub" / "empty", "");
    WriteFileBytes(src / "ro.txt", "read only");
    chmod((src / "ro.txt").c_str(), 0444);
    SetFileTime(src / "a.txt", 1600000001); // odd second: only the "UT" field keeps it
    SetFileTime(src / "sub" / "b.bin", 1500000000);
    ASSERT_EQ(Shell("cd " + src.string() + " && zip -r -q ../iz.zip ."), 0);

    ExtractAll((m_dir / "iz.zip").string(), m_dir / "out");
    for (const char* name : {"a.txt", "sub/b.bin", "sub/empty", "ro.txt"}) {
        EXPECT_EQ(ReadFileBytes(m_dir / "out" / name), ReadFileBytes(src / name)) << name;
        EXPECT_EQ(MTime(m_dir / "out" / name), MTime(src / name)) << name;
    }
    EXPECT_TRUE(fs::is_directory(m_dir / "out" / "sub"));
    struct stat st {};
    stat((m_dir / "out" / "ro.txt").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0222, 0u);

    ZipHandle* h = UnzipOpen((m_dir / "iz.zip").string());
    ZipEntry e;
    ASSERT_EQ(UnzipGetItem(h, -1, &e), ZipOk);
    bool sawDir = false, sawReadOnly = false;
    for (int i = 0; i < e.index; i++) {
        ZipEntry item;
        ASSERT_EQ(UnzipGetItem(h, i, &item), ZipOk);
        if (std::string(item.name) == "sub/")
            sawDir = item.attr == (ZipAttrDirectory | ZipAttrArchive);
        if (std::string(item.name) == "ro.txt")
            sawReadOnly = item.attr == (ZipAttrReadOnly | ZipAttrArchive);
        if (std::string(item.name) == "a.txt") {
            EXPECT_EQ(item.mtime, ZipFileTimeFromUnix(1600000001));
        }
    }
    EXPECT_TRUE(sawDir);
    EXPECT_TRUE(sawReadOnly);
    UnzipClose(h);
}

TEST_F(ZipReaderTest, PythonArchiveWithLongCommentExtractsWithDosTimes) {
    fs::path src = m_dir / "src";
    WriteFileBytes(src / "deflated.txt", TextCorpus(50000));
    WriteFileBytes(src / "stored.bin", RandomBytes(5000, 2));
    SetFileTime(src / "deflated.txt", 1600000000);
    SetFileTime(src / "stored.bin", 1600000002);
    std::string script =
        "import zipfile,sys\n"
        "z=zipfile.ZipFile(sys.argv[1]+'/py.zip','w')\n"
        "z.write(sys.argv[1]+'/src/deflated.txt','d/deflated.txt',zipfile.ZIP_DEFLATED)\n"
        "z.write(sys.argv[1]+'/src/stored.bin','stored.bin',zipfile.ZIP_STORED)\n"
        "z.writestr('folder/','')\n"
        "z.comment=b'c'*2000\n"
        "z.close()\n";
    WriteFileBytes(m_dir / "make.py", script);
    ASSERT_EQ(Shell("python3 " + (m_dir / "make.py").string() + " " + m_dir.str()), 0);
    ExtractAll((m_dir / "py.zip").string(), m_dir / "out");
    EXPECT_EQ(ReadFileBytes(m_dir / "out" / "d" / "deflated.txt"),
              ReadFileBytes(src / "deflated.txt"));
    EXPECT_EQ(ReadFileBytes(m_dir / "out" / "stored.bin"), ReadFileBytes(src / "stored.bin"));
    EXPECT_EQ(MTime(m_dir / "out" / "d" / "deflated.txt"), 1600000000);
    EXPECT_EQ(MTime(m_dir / "out" / "stored.bin"), 1600000002);
    EXPECT_TRUE(fs::is_directory(m_dir / "out" / "folder"));
}

TEST_F(ZipReaderTest, OurArchivesRoundTripThroughFiles) {
    std::string text = TextCorpus(300000);
    std::string zip = MemoryArchive(Entries{{"a/text.lua", text}, {"b.gz", "stored"}, {"empty.txt", ""}});
    WriteFileBytes(m_dir / "o.zip", zip);
    ExtractAll((m_dir / "o.zip").string(), m_dir / "out");
    EXPECT_TRUE(ReadFileBytes(m_dir / "out" / "a" / "text.lua") == text);
    EXPECT_EQ(ReadFileBytes(m_dir / "out" / "b.gz"), "stored");
    EXPECT_TRUE(fs::exists(m_dir / "out" / "empty.txt"));
    EXPECT_EQ(fs::file_size(m_dir / "out" / "empty.txt"), 0u);
}

TEST_F(ZipReaderTest, DescribingCountsAndIndexes) {
    std::string zip = MemoryArchive(Entries{{"a", "1"}, {"b", "22"}, {"c", "333"}});
    ZipHandle* h = UnzipOpenBuffer(zip.data(), zip.size());
    ASSERT_NE(h, nullptr);
    ZipEntry e;
    ASSERT_EQ(UnzipGetItem(h, -1, &e), ZipOk);
    EXPECT_EQ(e.index, 3);
    EXPECT_EQ(e.name[0], '\0');
    EXPECT_EQ(UnzipGetItem(h, 2, &e), ZipOk);
    EXPECT_EQ(std::string(e.name), "c");
    EXPECT_EQ(e.unc_size, 3u);
    EXPECT_EQ(UnzipGetItem(h, 0, &e), ZipOk); // backwards after forwards
    EXPECT_EQ(std::string(e.name), "a");
    EXPECT_EQ(UnzipGetItem(h, 3, &e), ZipErrArgs);
    EXPECT_EQ(UnzipGetItem(h, -2, &e), ZipErrArgs);
    char buf[4];
    EXPECT_EQ(UnzipItem(h, -1, buf, 4), ZipErrArgs);
    EXPECT_EQ(UnzipItem(h, -1, std::string("x")), ZipErrArgs);
    EXPECT_EQ(UnzipItem(h, 3, buf, 4), ZipErrArgs);
    UnzipClose(h);
}

TEST_F(ZipReaderTest, MemoryExtractionInPieces) {
    std::string text = TextCorpus(100000);
    std::string zip = MemoryArchive(Entries{{"t", text}, {"e", ""}});
    ZipHandle* h = UnzipOpenBuffer(zip.data(), zip.size());
    std::string back(text.size(), '\0');
    EXPECT_EQ(UnzipItem(h, 0, back.data(), 60000), ZipErrMoreData);
    EXPECT_EQ(UnzipItem(h, 0, back.data() + 60000, 40000), ZipOk);
    EXPECT_TRUE(back == text);
    char none = 'x';
    EXPECT_EQ(UnzipItem(h, 1, &none, 1), ZipOk);
    EXPECT_EQ(none, 'x');
    UnzipClose(h);
}

TEST_F(ZipReaderTest, NamesAreCleanedFromTheFront) {
    struct Case {
        const char* stored;
        const char* clean;
    } cases[] = {
        {"C:\\dir\\a.txt", "dir\\a.txt"},
        {"/abs/a.txt", "abs/a.txt"},
        {"x/../y/a.txt", "y/a.txt"},
        {"a\\..\\b", "b"},
        {"d:/../e", "../e"},
        {"a/../../b.txt", "../b.txt"},
        {"plain.txt", "plain.txt"},
        {"../up.txt", "../up.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanEntryName(c.stored), c.clean) << c.stored;

    // Through the reader; the writer turns "\" into "/".
    std::string zip = MemoryArchive(Entries{{"C:\\dir\\a.txt", "x"}, {"/lead.txt", "y"}});
    ZipHandle* h = UnzipOpenBuffer(zip.data(), zip.size());
    ZipEntry e;
    ASSERT_EQ(UnzipGetItem(h, 0, &e), ZipOk);
    EXPECT_EQ(std::string(e.name), "dir/a.txt");
    ASSERT_EQ(UnzipGetItem(h, 1, &e), ZipOk);
    EXPECT_EQ(std::string(e.name), "lead.txt");
    UnzipClose(h);
}

TEST_F(ZipReaderTest, ExtractionNeverLeavesTheBaseFolder) {
    std::string zip = MemoryArchive(Entries{{"a/../../b.txt", "evil"}});
    WriteFileBytes(m_dir / "e.zip", zip);
    fs::create_directories(m_dir / "base");
    ZipHandle* h = UnzipOpen((m_dir / "e.zip").string());
    UnzipSetBaseDir(h, (m_dir / "base").string());
    ZipEntry e;
    ASSERT_EQ(UnzipGetItem(h, 0, &e), ZipOk);
    EXPECT_EQ(UnzipItem(h, 0, std::string(e.name)), ZipErrUnsafePath);
    for (const char* target :
         {"../x", "a/../../x", "a\\..\\..\\x", "/tmp/x", "\\x", "C:x", "..", "ok/.."})
        EXPECT_EQ(UnzipItem(h, 0, std::string(target)), ZipErrUnsafePath) << target;
    EXPECT_EQ(UnzipItem(h, 0, std::string("")), ZipErrArgs);
    EXPECT_EQ(UnzipItem(h, 0, std::string("in\\side.txt")), ZipOk);
    UnzipClose(h);
    EXPECT_FALSE(fs::exists(m_dir / "b.txt"));
    EXPECT_FALSE(fs::exists(m_dir / "x"));
    EXPECT_EQ(ReadFileBytes(m_dir / "base" / "in" / "side.txt"), "evil");
}

TEST_F(ZipReaderTest, HeaderDisagreementIsCorrupt) {
    std::string zip = MemoryArchive(Entries{{"a.txt", TextCorpus(1000)}});
    zip[8] = 0; // local method 0, central 8
    ZipHandle* h = UnzipOpenBuffer(zip.data(), zip.size());
    ZipEntry e;
    EXPECT_EQ(UnzipGetItem(h, 0, &e), ZipErrCorrupt);
    UnzipClose(h);

    std::string lying = MemoryArchive(Entries{{"a.txt", TextCorpus(1000)}});
    Set32(lying, 22, 0x7FFFFFFF); // an inflated size no deflate stream can reach
    Set32(lying, CentralOffset(lying) + 24, 0x7FFFFFFF);
    h = UnzipOpenBuffer(lying.data(), lying.size());
    EXPECT_EQ(UnzipGetItem(h, 0, &e), ZipErrCorrupt);
    UnzipClose(h);
}

TEST_F(ZipReaderTest, DamagedDataFailsTheEntryAndRemovesTheFile) {
    std::string text = TextCorpus(20000);
    struct Case {
        const char* what;
        std::string name;
        ZipResult expected;
        std::function<void(std::string&)> damage;
    };
    std::vector<Case> cases = {
        {"crc", "a.txt", ZipErrCrc,
         [](std::string& z) {
             Set32(z, 14, Get32(z, 14) ^ 1), Set32(z, CentralOffset(z) + 16, Get32(z, 14));
         }},
        {"stored byte", "a.zip", ZipErrCrc, [](std::string& z) { z[30 + 5 + 17 + 100] ^= 0x55; }},
        {"stream ends early", "a.txt", ZipErrTruncated,
         [](std::string& z) {
             Set32(z, 22, Get32(z, 22) + 10);
             Set32(z, CentralOffset(z) + 24, Get32(z, 22));
         }},
        {"stored sizes disagree", "a.zip", ZipErrCorrupt,
         [](std::string& z) {
             Set32(z, 22, Get32(z, 22) + 10);
             Set32(z, CentralOffset(z) + 24, Get32(z, 22));
         }},
        {"bad deflate data", "a.txt", ZipErrFlate,
         [](std::string& z) {
             for (int i = 0; i < 40; i++)
                 z[30 + 5 + 17 + i] = static_cast<char>(0xFF);
         }},
    };
    for (Case& c : cases) {
        std::string zip = MemoryArchive(Entries{{c.name, text}});
        c.damage(zip);
        WriteFileBytes(m_dir / "d.zip", zip);
        ZipHandle* h = UnzipOpen((m_dir / "d.zip").string());
        ASSERT_NE(h, nullptr) << c.what;
        UnzipSetBaseDir(h, (m_dir / "out").string());
        EXPECT_EQ(UnzipItem(h, 0, std::string("f")), c.expected) << c.what;
        EXPECT_FALSE(fs::exists(m_dir / "out" / "f")) << c.what;
        std::string mem(text.size() + 10, '\0');
        EXPECT_EQ(UnzipItem(h, 0, mem.data(), static_cast<uint32_t>(mem.size())), c.expected)
            << c.what;
        UnzipClose(h);
    }
}

TEST_F(ZipReaderTest, RefusesWhatIsNotAnArchive) {
    std::string good = MemoryArchive(Entries{{"a", "b"}});
    std::vector<std::string> bad = {
        "",
        "PK",
        std::string(100, 'x'),
        good.substr(0, good.size() - 1),                    // end record cut
        good.substr(0, 10) + good.substr(good.size() - 22), // directory beyond the end record
    };
    std::string twoDisks = good;
    twoDisks[twoDisks.size() - 22 + 4] = 1;
    bad.push_back(twoDisks);
    for (const std::string& b : bad)
        EXPECT_EQ(UnzipOpenBuffer(b.data(), b.size()), nullptr) << b.size();
    EXPECT_EQ(UnzipOpen((m_dir / "missing.zip").string()), nullptr);
    EXPECT_EQ(UnzipOpen(m_dir.str()), nullptr);

    // A prefix before the archive (a self-extractor stub) is skipped.
    std::string prefixed = std::string(1000, 's') + good;
    ZipHandle* h = UnzipOpenBuffer(prefixed.data(), prefixed.size());
    ASSERT_NE(h, nullptr);
    char c;
    EXPECT_EQ(UnzipItem(h, 0, &c, 1), ZipOk);
    EXPECT_EQ(c, 'b');
    UnzipClose(h);
}

// An entry is extracted beside its target and renamed over it only once its CRC checks: a damaged
// entry leaves the file it would have replaced, and nothing else, behind.
TEST_F(ZipReaderTest, FailedExtractionKeepsTheFileItWouldReplace) {
    std::string text = TextCorpus(20000);
    struct Case {
        const char* what;
        ZipResult expected;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"crc", ZipErrCrc,
         [](std::string& z) {
             Set32(z, 14, Get32(z, 14) ^ 1), Set32(z, CentralOffset(z) + 16, Get32(z, 14));
         }},
        {"stream ends early", ZipErrTruncated,
         [](std::string& z) {
             Set32(z, 22, Get32(z, 22) + 10);
             Set32(z, CentralOffset(z) + 24, Get32(z, 22));
         }},
    };
    fs::path out = m_dir / "out";
    for (const Case& c : cases) {
        std::string zip = MemoryArchive(Entries{{"f.txt", text}});
        c.damage(zip);
        WriteFileBytes(m_dir / "d.zip", zip);
        WriteFileBytes(out / "f.txt", "the file as it was");
        ZipHandle* h = UnzipOpen((m_dir / "d.zip").string());
        ASSERT_NE(h, nullptr) << c.what;
        UnzipSetBaseDir(h, out.string());
        EXPECT_EQ(UnzipItem(h, 0, std::string("f.txt")), c.expected) << c.what;
        UnzipClose(h);
        EXPECT_EQ(ReadFileBytes(out / "f.txt"), "the file as it was") << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(out), {}), 1) << c.what;
    }

    // A good entry replaces the file, also a read-only one.
    WriteFileBytes(m_dir / "g.zip", MemoryArchive(Entries{{"f.txt", text}}));
    fs::permissions(out / "f.txt", fs::perms::owner_read);
    ExtractAll((m_dir / "g.zip").string(), out);
    EXPECT_TRUE(ReadFileBytes(out / "f.txt") == text);
    EXPECT_EQ(std::distance(fs::directory_iterator(out), {}), 1);
}
