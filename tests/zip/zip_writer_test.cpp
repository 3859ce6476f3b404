#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "tests/support/test_support.h"
#include "tests/zip/zip_test_util.h"
#include "zip/zip.h"
#include "zip/zip_time.h"

using namespace ziptest;

namespace {

// DOS times are local; every test here runs at UTC+8 without daylight saving.
class ZipWriterTest : public ZipTest {};

// Fields of the first local header and the first central header of an archive.
struct Headers {
    uint16_t localFlags, localMethod, centralFlags, centralMethod, madeBy;
    uint32_t dos, crc, comp, unc, external;
    std::string name;
    uint16_t localExtra, centralExtra;
};

Headers FirstEntry(const std::string& zip) {
    Headers h{};
    h.localFlags = Get16(zip, 6);
    h.localMethod = Get16(zip, 8);
    h.name = zip.substr(30, Get16(zip, 26));
    h.localExtra = Get16(zip, 28);
    size_t end = zip.rfind(std::string("PK\x05\x06", 4));
    size_t cd = Get32(zip, end + 16);
    h.madeBy = Get16(zip, cd + 4);
    h.centralFlags = Get16(zip, cd + 8);
    h.centralMethod = Get16(zip, cd + 10);
    h.dos = Get32(zip, cd + 12);
    h.crc = Get32(zip, cd + 16);
    h.comp = Get32(zip, cd + 20);
    h.unc = Get32(zip, cd + 24);
    h.centralExtra = Get16(zip, cd + 30);
    h.external = Get32(zip, cd + 38);
    return h;
}

// Reads the entries at the given indexes into memory, compares them, and closes the reader.
void ExpectContents(ZipHandle* reader, const std::vector<std::pair<int, std::string>>& entries) {
    ASSERT_NE(reader, nullptr);
    for (const auto& [index, data] : entries) {
        std::string back(data.size(), '\0');
        EXPECT_EQ(UnzipItem(reader, index, back.data(), static_cast<uint32_t>(back.size())), ZipOk);
        EXPECT_TRUE(back == data) << index;
    }
    UnzipClose(reader);
}

int Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

} // namespace

TEST_F(ZipWriterTest, FileEntryHeadersFollowTheLayout) {
    std::string content = TextCorpus(5000);
    WriteFileBytes(m_dir / "a.txt", content);
    std::string zip = MemoryArchive([&](ZipHandle* h) {
        EXPECT_EQ(ZipAddFile(h, "dir\\sub\\a.txt", (m_dir / "a.txt").string()), ZipOk);
    });
    ASSERT_EQ(zip.substr(0, 4), std::string("PK\x03\x04", 4));
    Headers e = FirstEntry(zip);
    EXPECT_EQ(e.name, "dir/sub/a.txt");
    EXPECT_EQ(e.localFlags, 0x0002);
    EXPECT_EQ(e.centralFlags, 0x0002);
    EXPECT_EQ(e.localMethod, 8);
    EXPECT_EQ(e.centralMethod, 8);
    EXPECT_EQ(e.madeBy, 0x0B17);
    EXPECT_EQ(e.localExtra, 17);
    EXPECT_EQ(e.centralExtra, 9);
    EXPECT_EQ(e.unc, content.size());
    EXPECT_EQ(e.crc, crc32(0, reinterpret_cast<const Bytef*>(content.data()), content.size()));
    EXPECT_EQ(e.external, (0x8000u | 0x0100 | 0x0080) << 16 | 0x20);
    // Local "UT" block: flags 7 and three times; the data is our encoder's output.
    size_t extra = 30 + e.name.size();
    EXPECT_EQ(zip.substr(extra, 5), std::string("UT\x0d\x00\x07", 5));
    struct stat st {};
    stat((m_dir / "a.txt").c_str(), &st);
    EXPECT_EQ(Get32(zip, extra + 5), static_cast<uint32_t>(st.st_mtim.tv_sec));
    EXPECT_EQ(zip.substr(extra + 17, e.comp), Deflate(content));
    // End record: one entry, central directory right after the data.
    size_t end = zip.size() - 22;
    EXPECT_EQ(zip.substr(end, 4), std::string("PK\x05\x06", 4));
    EXPECT_EQ(Get16(zip, end + 8), 1);
    EXPECT_EQ(Get16(zip, end + 10), 1);
    EXPECT_EQ(Get32(zip, end + 16), extra + 17 + e.comp);
    EXPECT_EQ(Get32(zip, end + 12), 46 + e.name.size() + 9);
}

// "\\" is a separator wherever it stands for itself; in a GBK name it is also the second byte of
// 116 characters (淺 is 9C 5C), which stay as they are.
TEST_F(ZipWriterTest, BackslashSeparatorsBecomeSlashesButNotInsideGbkCharacters) {
    struct Case {
        std::string given, stored;
    } cases[] = {
        {"a\\b\\c.txt", "a/b/c.txt"},
        {"资源\\淺色.png", "资源/淺色.png"},                                 // UTF-8
        {"res/\x9C\x5C\xC9\xAB.png", "res/\x9C\x5C\xC9\xAB.png"},            // GBK 淺色
        {"\xD7\xCA\xD4\xB4\\\xB6\x5C.png", "\xD7\xCA\xD4\xB4/\xB6\x5C.png"}, // GBK 资源\禱
    };
    for (const Case& c : cases) {
        std::string zip = MemoryArchive(
            [&](ZipHandle* h) { EXPECT_EQ(ZipAddBuffer(h, c.given, "x", 1), ZipOk); });
        EXPECT_EQ(FirstEntry(zip).name, c.stored) << c.stored;
    }
}

TEST_F(ZipWriterTest, StoredSuffixesDecideTheMethod) {
    struct Case {
        const char* name;
        uint16_t method;
    } cases[] = {{"A.ZIP", 0}, {"b.tgz", 0},  {"c.gz", 0},        {"d.Z", 0},   {"e.z", 0},
                 {"f.LzH", 0}, {"g.arj", 0},  {"h.zoo", 0},       {"i.arc", 0}, {"j.zip.txt", 8},
                 {"noext", 8}, {"k.zip2", 8}, {"dir.zip/file", 8}};
    for (const Case& c : cases) {
        std::string zip = MemoryArchive(
            [&](ZipHandle* h) { EXPECT_EQ(ZipAddBuffer(h, c.name, "data", 4), ZipOk); });
        Headers e = FirstEntry(zip);
        EXPECT_EQ(e.centralMethod, c.method) << c.name;
        EXPECT_EQ(e.centralFlags, c.method == 8 ? 0x0002 : 0x0000) << c.name;
        EXPECT_EQ(e.unc, 4u);
        EXPECT_EQ(e.external, 0x80000000u) << c.name;
    }
}

TEST_F(ZipWriterTest, DirectoryEntryGetsSlashAndFolderAttributes) {
    std::string zip =
        MemoryArchive([](ZipHandle* h) { EXPECT_EQ(ZipAddDirectory(h, "folder"), ZipOk); });
    Headers e = FirstEntry(zip);
    EXPECT_EQ(e.name, "folder/");
    EXPECT_EQ(e.centralMethod, 0);
    EXPECT_EQ(e.comp, 0u);
    EXPECT_EQ(e.unc, 0u);
    EXPECT_EQ(e.centralFlags, 0);
    EXPECT_EQ(e.external, 0x41C00010u);
}

TEST_F(ZipWriterTest, DosTimeIsLocalAndUtTimesAreUtc) {
    // 2024-05-06 10:20:31 at UTC+8 is 02:20:31 UTC.
    WriteFileBytes(m_dir / "t.txt", "x");
    timespec times[2] = {{1714962031, 0}, {1714962031, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (m_dir / "t.txt").c_str(), times, 0), 0);
    std::string zip =
        MemoryArchive([&](ZipHandle* h) { ZipAddFile(h, "t.txt", (m_dir / "t.txt").string()); });
    Headers e = FirstEntry(zip);
    EXPECT_EQ(e.dos & 0xFFFF, 10u << 11 | 20u << 5 | 15u);
    EXPECT_EQ(e.dos >> 16, (2024u - 1980) << 9 | 5u << 5 | 6u);
    EXPECT_EQ(Get32(zip, 30 + 5 + 5), 1714962031u);
}

TEST_F(ZipWriterTest, DosDatesAreClampedToTheFormatsYears) {
    EXPECT_EQ(ZipDosDateTimeFromUnix(0), (1u << 5 | 1u) << 16); // 1970 -> 1980-01-01
    EXPECT_EQ(ZipDosDateTimeFromUnix(7258118400LL) >> 16, 127u << 9 | 12u << 5 | 31u); // 2200
}

TEST_F(ZipWriterTest, ReadOnlyFileHasNoWriteBit) {
    WriteFileBytes(m_dir / "ro.txt", "read only");
    chmod((m_dir / "ro.txt").c_str(), 0444);
    std::string zip =
        MemoryArchive([&](ZipHandle* h) { ZipAddFile(h, "ro.txt", (m_dir / "ro.txt").string()); });
    EXPECT_EQ(FirstEntry(zip).external >> 16, 0x8100u);
    EXPECT_EQ(FirstEntry(zip).external & 0xFF, 0x21u);
}

TEST_F(ZipWriterTest, EmptyBufferIsADeflatedEmptyEntry) {
    std::string zip =
        MemoryArchive([](ZipHandle* h) { EXPECT_EQ(ZipAddBuffer(h, "empty", "", 0), ZipOk); });
    Headers e = FirstEntry(zip);
    EXPECT_EQ(e.centralMethod, 8);
    EXPECT_EQ(e.unc, 0u);
    EXPECT_EQ(e.comp, 2u);
    EXPECT_EQ(e.crc, 0u);
}

TEST_F(ZipWriterTest, MemoryArchiveThatFitsExactlyIsAccepted) {
    auto fill = [](ZipHandle* h) { EXPECT_EQ(ZipAddBuffer(h, "a.txt", "hello hello", 11), ZipOk); };
    std::string reference = MemoryArchive(fill);
    std::string exact = MemoryArchive(fill, static_cast<uint32_t>(reference.size()));
    EXPECT_EQ(exact.size(), reference.size());

    std::string mem(reference.size() - 1, '\0');
    ZipHandle* h = ZipCreateBuffer(mem.data(), static_cast<uint32_t>(mem.size()));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ZipAddBuffer(h, "a.txt", "hello hello", 11), ZipOk);
    EXPECT_EQ(ZipClose(h), ZipErrMemSize);

    h = ZipCreateBuffer(nullptr, 40);
    EXPECT_EQ(ZipAddBuffer(h, "a.txt", "hello hello", 11), ZipErrMemSize);
    EXPECT_EQ(ZipAddBuffer(h, "b.txt", "x", 1), ZipErrFailed);
    ZipClose(h);
}

TEST_F(ZipWriterTest, MisuseGivesTheCallerCodes) {
    EXPECT_EQ(ZipCreateBuffer(nullptr, 0), nullptr);
    EXPECT_EQ(ZipCreate(nullptr, 10, 9), nullptr);
    EXPECT_EQ(ZipCreateFile((m_dir / "missing" / "x.zip").string()), nullptr);
    EXPECT_EQ(ZipAddFile(nullptr, "a", "b"), ZipErrArgs);
    EXPECT_EQ(ZipAddBuffer(nullptr, "a", "b", 1), ZipErrArgs);

    std::string zip = MemoryArchive([](ZipHandle* h) { ZipAddBuffer(h, "a", "b", 1); });
    ZipHandle* reader = UnzipOpenBuffer(zip.data(), zip.size());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(ZipAddFile(reader, "a", "b"), ZipErrMode);
    EXPECT_EQ(ZipGetMemory(reader, nullptr, nullptr), ZipErrMode);
    EXPECT_EQ(ZipClose(reader), ZipErrMode);
    ZipHandle* writer = ZipCreateBuffer(nullptr, 1000);
    ZipEntry e;
    EXPECT_EQ(UnzipGetItem(writer, 0, &e), ZipErrMode);
    EXPECT_EQ(ZipAddBuffer(writer, "", "x", 1), ZipErrArgs);
    EXPECT_EQ(ZipAddBuffer(writer, "a", nullptr, 1), ZipErrArgs);
    EXPECT_EQ(ZipAddFile(writer, "a", (m_dir / "none").string()), ZipErrOpenFile);
    EXPECT_EQ(ZipCloseHandle(writer), ZipOk);
    EXPECT_EQ(ZipCloseHandle(reader), ZipOk);

    ZipHandle* file = ZipCreateFile((m_dir / "f.zip").string());
    EXPECT_EQ(ZipGetMemory(file, nullptr, nullptr), ZipErrNotMemory);
    EXPECT_EQ(ZipClose(file), ZipOk);
}

TEST_F(ZipWriterTest, NothingCanBeAddedAfterGetMemory) {
    ZipHandle* h = ZipCreateBuffer(nullptr, 1000);
    void* data;
    uint32_t length;
    EXPECT_EQ(ZipGetMemory(h, &data, &length), ZipOk);
    EXPECT_EQ(length, 22u);
    EXPECT_EQ(ZipAddBuffer(h, "a", "b", 1), ZipErrEnded);
    EXPECT_EQ(ZipClose(h), ZipOk);
}

TEST_F(ZipWriterTest, OverlongNamesAreRefusedNotCut) {
    ZipHandle* h = ZipCreateBuffer(nullptr, 1 << 16);
    EXPECT_EQ(ZipAddBuffer(h, std::string(259, 'n'), "x", 1), ZipOk);
    EXPECT_EQ(ZipAddBuffer(h, std::string(260, 'n'), "x", 1), ZipErrArgs);
    EXPECT_EQ(ZipAddDirectory(h, std::string(259, 'd')), ZipErrArgs); // 260 with the "/"
    EXPECT_EQ(ZipAddDirectory(h, std::string(258, 'd')), ZipOk);
    EXPECT_EQ(ZipClose(h), ZipOk);
}

TEST_F(ZipWriterTest, EntryCountAndFileSizeBeyondTheFormatAreRefused) {
    ZipHandle* h = ZipCreateBuffer(nullptr, 16u << 20);
    for (int i = 0; i < 65535; i++)
        ASSERT_EQ(ZipAddDirectory(h, std::to_string(i)), ZipOk) << i;
    EXPECT_EQ(ZipAddDirectory(h, "one-too-many"), ZipErrTooLarge);
    void* data;
    uint32_t length;
    ASSERT_EQ(ZipGetMemory(h, &data, &length), ZipOk);
    std::string zip(static_cast<const char*>(data), length);
    EXPECT_EQ(Get16(zip, zip.size() - 22 + 10), 65535);
    ZipClose(h);

    // A sparse file of 4 GiB is refused before anything is written.
    int fd = open((m_dir / "big").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(ftruncate(fd, 0x100000000LL), 0);
    close(fd);
    h = ZipCreateBuffer(nullptr, 1 << 16);
    EXPECT_EQ(ZipAddFile(h, "big", (m_dir / "big").string()), ZipErrTooLarge);
    EXPECT_EQ(ZipAddBuffer(h, "small", "x", 1), ZipOk);
    EXPECT_EQ(ZipClose(h), ZipOk);
}

TEST_F(ZipWriterTest, UnseekableTargetGetsDataDescriptors) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string out;
    std::thread drain([&] {
        char buf[4096];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0)
            out.append(buf, static_cast<size_t>(n));
    });
    std::string text = TextCorpus(100000);
    ZipHandle* h = ZipCreateHandle(fds[1]);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ZipAddBuffer(h, "t.txt", text.data(), static_cast<uint32_t>(text.size())), ZipOk);
    EXPECT_EQ(ZipAddBuffer(h, "s.zip", "stored", 6), ZipOk);
    EXPECT_EQ(ZipClose(h), ZipOk);
    close(fds[1]);
    drain.join();
    close(fds[0]);
    Headers e = FirstEntry(out);
    EXPECT_EQ(e.localFlags, 0x0008);
    EXPECT_EQ(e.centralFlags, 0x0008);
    EXPECT_EQ(Get32(out, 22), text.size()); // a memory source's size is known up front
    size_t descriptor = 30 + 5 + 17 + e.comp;
    EXPECT_EQ(out.substr(descriptor, 4), std::string("PK\x07\x08", 4));
    EXPECT_EQ(Get32(out, descriptor + 4), e.crc);

    ExpectContents(UnzipOpenBuffer(out.data(), out.size()), {{0, text}, {1, "stored"}});
}

// Writes to a descriptor opened for appending land at the file's end whatever its position: the
// headers cannot be rewritten, so the archive is written as a stream after what the file held.
TEST_F(ZipWriterTest, DescriptorOpenedForAppendingGetsAReadableArchive) {
    std::string text = TextCorpus(50000);
    for (const std::string& prefix : {std::string(), std::string("#!stub\n")}) {
        fs::path path = m_dir / "append.zip";
        WriteFileBytes(path, prefix);
        int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ZipHandle* h = ZipCreateHandle(fd);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(ZipAddBuffer(h, "t.txt", text.data(), static_cast<uint32_t>(text.size())), ZipOk);
        EXPECT_EQ(ZipAddDirectory(h, "dir"), ZipOk);
        EXPECT_EQ(ZipAddBuffer(h, "s.zip", "stored", 6), ZipOk);
        EXPECT_EQ(ZipClose(h), ZipOk);
        ::close(fd);
        EXPECT_EQ(ReadFileBytes(path).substr(0, prefix.size()), prefix);
        EXPECT_EQ(Shell("unzip -t " + path.string()), 0) << prefix.size();
        ExpectContents(UnzipOpen(path.string()), {{0, text}, {2, "stored"}});
    }
}

TEST_F(ZipWriterTest, ArchivesPassUnzipAndPythonChecks) {
    WriteFileBytes(m_dir / "src" / "text.lua", TextCorpus(200000));
    WriteFileBytes(m_dir / "src" / "random.bin", RandomBytes(300000, 9));
    WriteFileBytes(m_dir / "src" / "empty", "");
    std::string zipPath = (m_dir / "out.zip").string();
    ZipHandle* h = ZipCreateFile(zipPath);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ZipAddDirectory(h, "res"), ZipOk);
    EXPECT_EQ(ZipAddFile(h, "res\\text.lua", (m_dir / "src" / "text.lua").string()), ZipOk);
    EXPECT_EQ(ZipAddFile(h, "random.bin", (m_dir / "src" / "random.bin").string()), ZipOk);
    EXPECT_EQ(ZipAddFile(h, "empty", (m_dir / "src" / "empty").string()), ZipOk);
    EXPECT_EQ(ZipAddBuffer(h, "inner.zip", "PK not really", 13), ZipOk);
    std::string zeros(1 << 20, '\0');
    EXPECT_EQ(ZipAddBuffer(h, "zeros", zeros.data(), static_cast<uint32_t>(zeros.size())), ZipOk);
    EXPECT_EQ(ZipClose(h), ZipOk);

    EXPECT_EQ(Shell("unzip -t " + zipPath), 0);
    EXPECT_EQ(Shell("python3 -c \"import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
                    "sys.exit(0 if z.testzip() is None and len(z.namelist())==6 else 1)\" " +
                    zipPath),
              0);
    EXPECT_EQ(Shell("cd " + m_dir.str() +
                    " && mkdir x && cd x && unzip -q ../out.zip && cmp "
                    "res/text.lua ../src/text.lua && cmp random.bin ../src/random.bin"),
              0);
}

TEST_F(ZipWriterTest, HandleSourcesAreReadFromTheirPosition) {
    WriteFileBytes(m_dir / "src.txt", "skip-this|keep this part");
    int fd = open((m_dir / "src.txt").c_str(), O_RDONLY);
    ASSERT_EQ(lseek(fd, 10, SEEK_SET), 10);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "from a pipe", 11), 11);
    close(fds[1]);
    std::string zip = MemoryArchive([&](ZipHandle* h) {
        EXPECT_EQ(ZipAddHandle(h, "file.txt", fd), ZipOk);
        EXPECT_EQ(ZipAddHandle(h, "pipe.gz", fds[0]), ZipOk); // stored, size counted
    });
    close(fd);
    close(fds[0]);
    Headers e = FirstEntry(zip);
    EXPECT_EQ(e.unc, 14u);
    EXPECT_EQ(e.external >> 16, 0x8180u);

    WriteFileBytes(m_dir / "a.zip", zip);
    ZipHandle* r = UnzipOpen((m_dir / "a.zip").string());
    ASSERT_NE(r, nullptr);
    int out = open((m_dir / "out.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(UnzipItemToHandle(r, 0, out), ZipOk);
    EXPECT_EQ(UnzipItemToHandle(r, 1, out), ZipOk);
    close(out);
    UnzipClose(r);
    EXPECT_EQ(ReadFileBytes(m_dir / "out.bin"), "keep this partfrom a pipe");

    // A stored entry of unknown size cannot go to a target that cannot seek.
    int src[2], dst[2];
    ASSERT_EQ(pipe(src), 0);
    ASSERT_EQ(pipe(dst), 0);
    ASSERT_EQ(write(src[1], "abc", 3), 3);
    close(src[1]);
    ZipHandle* h = ZipCreateHandle(dst[1]);
    EXPECT_EQ(ZipAddHandle(h, "x.zip", src[0]), ZipErrNoChange);
    ZipClose(h);
    close(src[0]);
    close(dst[0]);
    close(dst[1]);
}

// An add that fails after its local header was written is taken back on a target that can seek:
// a reader that walks the local headers (bsdtar reading a stream) sees only the good entries.
TEST_F(ZipWriterTest, FailedAddIsTakenBackOnASeekableTarget) {
    fs::create_directories(m_dir / "folder"); // opens, but every read fails
    std::string text = TextCorpus(50000);
    auto fill = [&](ZipHandle* h) {
        EXPECT_EQ(ZipAddBuffer(h, "a.txt", text.data(), static_cast<uint32_t>(text.size())), ZipOk);
        EXPECT_EQ(ZipAddFile(h, "deflated.txt", (m_dir / "folder").string()), ZipErrRead);
        EXPECT_EQ(ZipAddFile(h, "stored.zip", (m_dir / "folder").string()), ZipErrRead);
        EXPECT_EQ(ZipAddBuffer(h, "b.txt", "second", 6), ZipOk);
        EXPECT_EQ(ZipAddFile(h, "last.txt", (m_dir / "folder").string()), ZipErrRead);
    };
    ZipHandle* h = ZipCreateFile((m_dir / "file.zip").string());
    ASSERT_NE(h, nullptr);
    fill(h);
    ASSERT_EQ(ZipClose(h), ZipOk);
    WriteFileBytes(m_dir / "memory.zip", MemoryArchive(fill));

    for (const char* name : {"file.zip", "memory.zip"}) {
        std::string path = (m_dir / name).string();
        EXPECT_EQ(testing_support::CommandOutput("cat " + path + " | bsdtar -tf - 2>&1"),
                  "a.txt\nb.txt\n")
            << name;
        std::string zip = ReadFileBytes(m_dir / name);
        EXPECT_EQ(zip.rfind(std::string("PK\x05\x06", 4)), zip.size() - 22) << name;
        EXPECT_EQ(Get16(zip, zip.size() - 22 + 10), 2) << name;
    }
}
