// Hand-built hostile archives: overlapping entries, lying sizes, links inside the target folder.

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/test_support.h"
#include "tests/zip/zip_test_util.h"
#include "zip/zip.h"
#include "zip/zip_routines.h"

using namespace ziptest;

namespace {

// The first entry's result when read through every door the library has.
struct Outcome {
    ZipResult item;
    ZipResult toMemory;
};

Outcome ReadFirst(const std::string& zip) {
    ZipHandle* h = UnzipOpenBuffer(zip.data(), zip.size());
    if (!h)
        return {ZipErrOpenFile, ZipErrOpenFile};
    ZipEntry e;
    Outcome o{UnzipGetItem(h, 0, &e), ZipOk};
    char buffer[64];
    o.toMemory = UnzipItem(h, 0, buffer, sizeof buffer);
    UnzipClose(h);
    return o;
}

HandEntry DeflatedEntry(const std::string& name, const std::string& data, int level = 9) {
    HandEntry e = StoredEntry(name, data);
    e.payload = ZlibDeflate8(data, level);
    e.method = 8;
    e.compSize = static_cast<uint32_t>(e.payload.size());
    return e;
}

// Runs `body` in a child process whose address space may grow by at most `limitBytes` beyond what
// it has now; the child's exit code is the body's result (255 when it died).
int RunWithMemoryLimit(size_t limitBytes, const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        size_t vmKb = 0;
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmSize:", 0) == 0)
                vmKb = std::stoul(line.substr(7));
        }
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = vmKb * 1024 + limitBytes;
        if (vmKb == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(254);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

} // namespace

TEST(ZipHostileTest, OverlappingEntriesAreRefused) {
    std::string a = TextCorpus(3000, 1), b = TextCorpus(2000, 2);
    HandEntry first = StoredEntry("a.txt", a);
    // The data of "a.txt" runs on over the local header and data of "b.txt".
    HandEntry swallowing = StoredEntry("a.txt", a + std::string(30 + 5, 'h') + b);
    struct Case {
        const char* what;
        std::string zip;
    };
    std::vector<Case> cases = {
        {"two entries on one local header", HandZip({first,
                                                     [&] {
                                                         HandEntry e = first;
                                                         e.name = "c.txt";
                                                         e.sharesWith = 0;
                                                         return e;
                                                     }()})},
        {"data covering the next entry",
         [&] {
             std::string zip = HandZip({first, StoredEntry("b.txt", b)});
             // Re-declare a.txt's sizes in both headers so its data reaches over b.txt.
             size_t cd = Get32(zip, zip.size() - 22 + 16);
             for (size_t at : {size_t(14), cd + 16}) {
                 for (int i = 0; i < 4; i++)
                     zip[at + i] = static_cast<char>(swallowing.crc >> (8 * i));
                 for (int k = 1; k <= 2; k++)
                     for (int i = 0; i < 4; i++)
                         zip[at + 4 * k + i] =
                             static_cast<char>(uint32_t(30 + 5 + a.size() + b.size()) >> (8 * i));
             }
             return zip;
         }()},
        {"data reaching into the directory",
         [&] {
             HandEntry e = first;
             e.compSize = e.uncSize = static_cast<uint32_t>(a.size() + 10);
             return HandZip({e});
         }()},
    };
    TempDir dir;
    for (const Case& c : cases) {
        Outcome o = ReadFirst(c.zip);
        EXPECT_EQ(o.item, ZipErrOverlap) << c.what;
        EXPECT_EQ(o.toMemory, ZipErrOverlap) << c.what;
        fs::path zip = dir / "bomb.zip";
        WriteFileBytes(zip, c.zip);
        EXPECT_EQ(UnzipAll(zip.string(), (dir / "out").string(), ""), 0) << c.what;
        EXPECT_FALSE(fs::exists(dir / "out" / "a.txt")) << c.what;
        EXPECT_EQ(ZipDeleteItems(zip.string(), {"none"}), ZipErrOverlap) << c.what;
        EXPECT_EQ(ReadFileBytes(zip), c.zip) << c.what;
    }
    EXPECT_EQ(FormatZipMessage(ZipErrOverlap),
              "invalid zip file with overlapped components (possible zip bomb)");
    // Neighbours that only touch are fine.
    Outcome ok = ReadFirst(HandZip({first, StoredEntry("b.txt", b)}));
    EXPECT_EQ(ok.item, ZipOk);
    EXPECT_EQ(ok.toMemory, ZipErrMoreData);
}

TEST(ZipHostileTest, StoredEntryWhoseSizesDisagreeIsRefused) {
    HandEntry lying = StoredEntry("big.bin", std::string(8000, 'x'));
    lying.uncSize = 600u << 20;
    HandEntry huge = lying;
    huge.uncSize = 0xFFFFFFF0;
    for (const HandEntry& e : {lying, huge}) {
        std::string zip = HandZip({StoredEntry("ok.txt", "fine"), e});
        ZipHandle* h = UnzipOpenBuffer(zip.data(), zip.size());
        ASSERT_NE(h, nullptr);
        ZipEntry entry;
        EXPECT_EQ(UnzipGetItem(h, 0, &entry), ZipOk);
        EXPECT_EQ(UnzipGetItem(h, 1, &entry), ZipErrCorrupt) << e.uncSize;
        UnzipClose(h);
    }
}

// The rewriting routines copy entries in their compressed form: memory is bounded by small
// buffers, not by what entries declare or hold.
TEST(ZipHostileTest, RewritesStayWithin32MegabytesWhateverTheEntriesDeclare) {
#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature)
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit here";
#endif
#endif
    TempDir dir;
    fs::path lyingZip = dir / "lying.zip";
    HandEntry lying = StoredEntry("big.bin", std::string(8000, 'x'));
    lying.uncSize = 600u << 20;
    WriteFileBytes(lyingZip, HandZip({StoredEntry("a.txt", "a"), lying}));
    const std::string lyingBytes = ReadFileBytes(lyingZip);

    // An honest entry that inflates to 256 MB, and one that declares 30 MB but inflates to 4 KB
    // (within what deflate could reach, so only the copy itself can tell).
    fs::path bigZip = dir / "big.zip";
    HandEntry zeros = DeflatedEntry("zeros.bin", std::string(256u << 20, '\0'));
    HandEntry shrunk = DeflatedEntry("shrunk.bin", std::string(4096, 'q'));
    shrunk.uncSize = 30u << 20;
    shrunk.payload += std::string(40000, '\0'); // room enough for the declared size
    shrunk.compSize = static_cast<uint32_t>(shrunk.payload.size());
    WriteFileBytes(bigZip, HandZip({zeros, StoredEntry("keep.txt", "k")}));
    fs::path shrunkZip = dir / "shrunk.zip";
    WriteFileBytes(shrunkZip, HandZip({shrunk, StoredEntry("keep.txt", "k")}));
    WriteFileBytes(dir / "new.txt", "new");

    constexpr size_t kLimit = 32u << 20;
    struct Case {
        const char* what;
        std::function<int()> run;
        ZipResult expected;
    };
    std::vector<Case> cases = {
        {"replace in the lying archive",
         [&] {
             return int(
                 ZipAddOrReplaceFile(lyingZip.string(), (dir / "new.txt").string(), "a.txt") >> 8);
         },
         ZipErrCorrupt},
        {"delete from the lying archive",
         [&] { return int(ZipDeleteItems(lyingZip.string(), {"a.txt"}) >> 8); }, ZipErrCorrupt},
        {"convert the lying archive",
         [&] {
             return ZipConvertNamesToUtf8(lyingZip.string(), (dir / "conv.zip").string()) == 0
                        ? int(ZipErrCorrupt >> 8)
                        : 0;
         },
         ZipErrCorrupt},
        {"entry declaring more than it holds",
         [&] { return int(ZipDeleteItems(shrunkZip.string(), {"keep.txt"}) >> 8); },
         ZipErrTruncated},
        {"256 MB entry copied",
         [&] {
             return int(
                 ZipAddOrReplaceFile(bigZip.string(), (dir / "new.txt").string(), "keep.txt") >> 8);
         },
         ZipOk},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunWithMemoryLimit(kLimit, c.run), int(c.expected >> 8)) << c.what;
    EXPECT_EQ(ReadFileBytes(lyingZip), lyingBytes);
    EXPECT_FALSE(fs::exists(dir / "conv.zip"));

    // The copy holds the same compressed bytes and still extracts whole.
    ZipHandle* h = UnzipOpen(bigZip.string());
    ASSERT_NE(h, nullptr);
    ZipEntry e;
    ASSERT_EQ(UnzipGetItem(h, 0, &e), ZipOk);
    EXPECT_EQ(std::string(e.name), "zeros.bin");
    EXPECT_EQ(e.comp_size, zeros.compSize);
    EXPECT_EQ(e.unc_size, 256u << 20);
    int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    EXPECT_EQ(UnzipItemToHandle(h, 0, devNull), ZipOk);
    close(devNull);
    ASSERT_EQ(UnzipGetItem(h, 1, &e), ZipOk);
    EXPECT_EQ(std::string(e.name), "keep.txt");
    UnzipClose(h);
}

TEST(ZipHostileTest, ExtractionNeverWritesThroughALink) {
    TempDir dir;
    fs::create_directories(dir / "outside");
    fs::create_directories(dir / "t" / "real");
    fs::create_directory_symlink("../outside", dir / "t" / "sub");
    fs::create_directory_symlink("../../outside", dir / "t" / "real" / "deep");
    fs::create_symlink("../outside/file.txt", dir / "t" / "file.txt");
    std::string zip = HandZip({StoredEntry("x.txt", "data")});
    WriteFileBytes(dir / "l.zip", zip);
    ZipHandle* h = UnzipOpen((dir / "l.zip").string());
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(UnzipSetBaseDir(h, (dir / "t").string()), ZipOk);
    for (const char* target : {"sub/x.txt", "sub/more/x.txt", "real/deep/x.txt", "sub\\x.txt",
                               "file.txt", "sub/", "real/deep/new/"})
        EXPECT_EQ(UnzipItem(h, 0, std::string(target)), ZipErrUnsafePath) << target;
    EXPECT_EQ(UnzipItem(h, 0, std::string("real/x.txt")), ZipOk);
    UnzipClose(h);
    EXPECT_TRUE(fs::is_empty(dir / "outside"));
    EXPECT_EQ(ReadFileBytes(dir / "t" / "real" / "x.txt"), "data");

    // The routine stops at such an entry too.
    WriteFileBytes(dir / "l2.zip", HandZip({StoredEntry("sub/x.txt", "data")}));
    EXPECT_EQ(UnzipAll((dir / "l2.zip").string(), (dir / "t").string(), ""), 0);
    EXPECT_TRUE(fs::is_empty(dir / "outside"));
}

TEST(ZipHostileTest, RewritesKeepTheCompressedBytesOfOtherEntries) {
    TempDir dir;
    std::string text = ScriptCorpus(50000);
    HandEntry fast = DeflatedEntry("fast.lua", text, 1); // not what our encoder would write
    fs::path zip = dir / "pkg.zip";
    WriteFileBytes(zip, HandZip({fast, StoredEntry("gone.txt", "g")}));
    ASSERT_EQ(ZipDeleteItems(zip.string(), {"gone.txt"}), ZipOk);
    std::string bytes = ReadFileBytes(zip);
    EXPECT_NE(bytes.find(fast.payload), std::string::npos);
    ZipHandle* h = UnzipOpen(zip.string());
    ASSERT_NE(h, nullptr);
    std::string back(text.size(), '\0');
    EXPECT_EQ(UnzipItem(h, 0, back.data(), static_cast<uint32_t>(back.size())), ZipOk);
    EXPECT_TRUE(back == text);
    UnzipClose(h);
}

// The end record's count must be the number of headers its directory holds: a reader that took
// the count alone would list fewer entries, and a rewrite would drop the others.
TEST(ZipHostileTest, ArchivesWhoseCountAndDirectoryDisagreeAreRefusedNotRewritten) {
    std::vector<HandEntry> two = {StoredEntry("a.txt", "first"), StoredEntry("b.txt", "second")};
    auto withCount = [&two](uint16_t count) {
        std::string zip = HandZip(two);
        for (size_t at : {zip.size() - 22 + 8, zip.size() - 22 + 10})
            zip[at] = static_cast<char>(count), zip[at + 1] = 0;
        return zip;
    };
    std::vector<HandEntry> many;
    for (int i = 0; i < 65536; i++)
        many.push_back(StoredEntry("e" + std::to_string(i), ""));
    struct Case {
        const char* what;
        std::string zip;
    } cases[] = {
        {"count 1 for two headers", withCount(1)},
        {"count 3 for two headers", withCount(3)},
        {"count 0 for two headers", withCount(0)},
        {"directory size short of the last header",
         [&two] {
             std::string zip = HandZip(two);
             size_t end = zip.size() - 22;
             uint32_t size = Get32(zip, end + 12) - 10;
             for (int i = 0; i < 4; i++)
                 zip[end + 12 + i] = static_cast<char>(size >> (8 * i));
             return zip;
         }()},
        {"65536 entries, counted as 0", HandZip(many)},
    };
    TempDir dir;
    WriteFileBytes(dir / "new.txt", "new");
    for (const Case& c : cases) {
        EXPECT_EQ(UnzipOpenBuffer(c.zip.data(), c.zip.size()), nullptr) << c.what;
        fs::path zip = dir / "pkg.zip";
        WriteFileBytes(zip, c.zip);
        EXPECT_NE(ZipDeleteItems(zip.string(), {"a.txt"}), ZipOk) << c.what;
        EXPECT_NE(ZipAddOrReplaceFile(zip.string(), (dir / "new.txt").string(), "n.txt"), ZipOk)
            << c.what;
        EXPECT_TRUE(ReadFileBytes(zip) == c.zip) << c.what;
        EXPECT_EQ(UnzipAll(zip.string(), (dir / "out").string(), ""), 0) << c.what;
    }
    EXPECT_FALSE(fs::exists(dir / "out"));
}

// Zip64 fields are read; an entry whose real size is beyond what ZipEntry holds is refused as too
// large, and the entries beside it stay readable.
TEST(ZipHostileTest, EntryBeyondFourGigabytesIsTooLargeNotCorrupt) {
    const uint64_t huge = 5ull << 30;
    std::string zip;
    // "ok.txt", stored, plain headers.
    std::string ok = HandZip({StoredEntry("ok.txt", "fine")});
    size_t okCd = Get32(ok, ok.size() - 22 + 16);
    std::string okCentral = ok.substr(okCd, ok.size() - 22 - okCd);
    zip = ok.substr(0, okCd);
    // "big.bin": sizes in Zip64 extra fields, its data (never read) beyond the end of the file.
    auto put64 = [](std::string& s, uint64_t v) {
        Put32(s, static_cast<uint32_t>(v));
        Put32(s, static_cast<uint32_t>(v >> 32));
    };
    std::string extra;
    Put16(extra, 1);
    Put16(extra, 16);
    put64(extra, huge);
    put64(extra, huge);
    auto fields = [&extra](std::string& h) {
        Put16(h, 45);
        Put16(h, 0);
        Put16(h, 0);
        Put32(h, 0x21000000);
        Put32(h, 0x12345678);
        Put32(h, 0xFFFFFFFF);
        Put32(h, 0xFFFFFFFF);
        Put16(h, 7);
        Put16(h, static_cast<uint32_t>(extra.size()));
    };
    size_t bigLocal = zip.size();
    Put32(zip, 0x04034b50);
    fields(zip);
    zip += "big.bin" + extra;
    size_t cd = zip.size();
    zip += okCentral;
    Put32(zip, 0x02014b50);
    Put16(zip, 0x031E);
    fields(zip);
    Put16(zip, 0);
    Put16(zip, 0);
    Put16(zip, 0);
    Put32(zip, 0x81A40000);
    Put32(zip, static_cast<uint32_t>(bigLocal));
    zip += "big.bin" + extra;
    size_t cdSize = zip.size() - cd;
    Put32(zip, 0x06054b50);
    Put32(zip, 0);
    Put16(zip, 2);
    Put16(zip, 2);
    Put32(zip, static_cast<uint32_t>(cdSize));
    Put32(zip, static_cast<uint32_t>(cd));
    Put16(zip, 0);

    ZipHandle* h = UnzipOpenBuffer(zip.data(), zip.size());
    ASSERT_NE(h, nullptr);
    ZipEntry e;
    EXPECT_EQ(UnzipGetItem(h, 1, &e), ZipErrTooLarge);
    char buffer[8];
    EXPECT_EQ(UnzipItem(h, 1, buffer, sizeof buffer), ZipErrTooLarge);
    ASSERT_EQ(UnzipGetItem(h, 0, &e), ZipOk);
    EXPECT_EQ(UnzipItem(h, 0, buffer, sizeof buffer), ZipOk);
    EXPECT_EQ(std::string(buffer, 4), "fine");
    UnzipClose(h);
}
