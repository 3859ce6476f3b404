// Archives written by other programs (Info-ZIP's zip, bsdtar, Python's zipfile) in their plain,
// streamed and Zip64 forms, read with the library and compared entry by entry with what Python's
// reader makes of them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tests/support/test_support.h"
#include "tests/zip/zip_test_util.h"
#include "zip/zip.h"
#include "zip/zip_routines.h"

using namespace ziptest;

namespace {

struct PeerEntry {
    std::string name;
    bool folder = false;
    std::string data;

    bool operator==(const PeerEntry& o) const {
        return name == o.name && folder == o.folder && data == o.data;
    }
};

// Python's zipfile writing in the ways the tests need: to a pipe (data descriptors), with
// force_zip64 (Zip64 extra fields in the local headers), and with more entries than the end
// record can count (a Zip64 end record).
const char* kPythonWriter = R"(import sys, zipfile
mode, src = sys.argv[1], sys.argv[2]
text = open(src + '/text.txt', 'rb').read()
rand = open(src + '/random.bin', 'rb').read()
if mode == 'pipe':
    z = zipfile.ZipFile(sys.stdout.buffer, 'w', zipfile.ZIP_DEFLATED)
    z.writestr('text.txt', text)
    with z.open('stream/random.bin', 'w') as f:
        f.write(rand)
    z.writestr(zipfile.ZipInfo('stream/'), b'')
    z.writestr('empty', b'')
    z.close()
elif mode == 'zip64':
    z = zipfile.ZipFile(sys.argv[3], 'w', zipfile.ZIP_DEFLATED)
    with z.open('text.txt', 'w', force_zip64=True) as f:
        f.write(text)
    with z.open('random.bin', 'w', force_zip64=True) as f:
        f.write(rand)
    z.writestr('stored.txt', text[:3000], compress_type=zipfile.ZIP_STORED)
    z.close()
elif mode == 'many':
    z = zipfile.ZipFile(sys.argv[3], 'w', zipfile.ZIP_STORED)
    for i in range(65536):
        z.writestr('e%05d' % i, str(i).encode())
    z.close()
)";

// Every entry as Python's reader sees it: a manifest of names, folder flags and sizes, and the
// bytes of all entries one after the other.
const char* kPythonDumper = R"(import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
with open(sys.argv[2], 'w') as m, open(sys.argv[3], 'wb') as b:
    for i in z.infolist():
        data = z.read(i)
        m.write('%s\t%d\t%d\n' % (i.filename, i.is_dir(), len(data)))
        b.write(data)
)";

class ZipPeerTest : public ZipTest {
protected:
    void SetUp() override {
        ZipTest::SetUp();
        WriteFileBytes(m_dir / "src" / "text.txt", TextCorpus(200000));
        WriteFileBytes(m_dir / "src" / "random.bin", RandomBytes(100000, 5));
        WriteFileBytes(m_dir / "src" / "empty", "");
        WriteFileBytes(m_dir / "src" / "sub" / "nested.lua", ScriptCorpus(30000));
        WriteFileBytes(m_dir / "writer.py", kPythonWriter);
        WriteFileBytes(m_dir / "dumper.py", kPythonDumper);
    }

    int Run(const std::string& command) {
        std::string line = "cd " + (m_dir / "src").string() + " && (" + command + ") >/dev/null";
        return std::system(line.c_str());
    }

    std::vector<PeerEntry> PythonEntries(const fs::path& zip) {
        std::string command = "python3 " + (m_dir / "dumper.py").string() + " " + zip.string() +
                              " " + (m_dir / "manifest").string() + " " +
                              (m_dir / "bytes").string();
        EXPECT_EQ(Run(command), 0) << zip;
        std::vector<PeerEntry> entries;
        std::istringstream manifest(ReadFileBytes(m_dir / "manifest"));
        std::string bytes = ReadFileBytes(m_dir / "bytes");
        size_t at = 0;
        for (std::string line; std::getline(manifest, line);) {
            PeerEntry e;
            size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
            e.name = line.substr(0, tab1);
            e.folder = line[tab1 + 1] == '1';
            size_t size = std::stoul(line.substr(tab2 + 1));
            e.data = bytes.substr(at, size);
            at += size;
            entries.push_back(std::move(e));
        }
        return entries;
    }

    static std::vector<PeerEntry> OurEntries(const fs::path& zip) {
        std::vector<PeerEntry> entries;
        ZipHandle* h = UnzipOpen(zip.string());
        EXPECT_NE(h, nullptr) << zip;
        if (!h)
            return entries;
        ZipEntry e;
        EXPECT_EQ(UnzipGetItem(h, -1, &e), ZipOk);
        int count = e.index;
        for (int i = 0; i < count; i++) {
            PeerEntry ours;
            ZipResult described = UnzipGetItem(h, i, &e);
            EXPECT_EQ(described, ZipOk) << zip << " entry " << i;
            if (described != ZipOk)
                break;
            ours.name = e.name;
            ours.folder = (e.attr & ZipAttrDirectory) != 0;
            ours.data.resize(e.unc_size);
            EXPECT_EQ(UnzipItem(h, i, ours.data.data(), e.unc_size), ZipOk) << e.name;
            entries.push_back(std::move(ours));
        }
        UnzipClose(h);
        return entries;
    }

    // Compares entry by entry, naming the first that differs.
    static void ExpectSameEntries(const std::vector<PeerEntry>& ours,
                                  const std::vector<PeerEntry>& theirs, const std::string& what) {
        ASSERT_EQ(ours.size(), theirs.size()) << what;
        for (size_t i = 0; i < ours.size(); i++) {
            ASSERT_TRUE(ours[i] == theirs[i])
                << what << ": entry " << i << " ours " << ours[i].name << " ("
                << ours[i].data.size() << " bytes), Python's " << theirs[i].name << " ("
                << theirs[i].data.size() << " bytes)";
        }
    }
};

} // namespace

TEST_F(ZipPeerTest, ArchivesOfOtherWritersReadAsPythonReadsThem) {
    const std::string python = "python3 " + (m_dir / "writer.py").string() + " ";
    const std::string files = "text.txt random.bin empty sub";
    struct Case {
        const char* what;
        std::string command; // writes ../out.zip
    } cases[] = {
        {"zip", "zip -q -r ../out.zip ."},
        {"zip from a pipe to a pipe", "cat text.txt | zip -q - - | cat > ../out.zip"},
        {"zip with Zip64 records", "zip -q -fz -r ../out.zip ."},
        {"zip with Zip64 records after a stub",
         "zip -q -fz -r ../plain.zip . && (head -c 3000 random.bin; cat ../plain.zip) > "
         "../out.zip"},
        {"bsdtar", "bsdtar --format zip -cf ../out.zip " + files},
        {"bsdtar with Zip64 records",
         "bsdtar --format zip --options zip:zip64 -cf ../out.zip " + files},
        {"bsdtar to a pipe", "bsdtar --format zip -cf - " + files + " | cat > ../out.zip"},
        {"bsdtar stored to a pipe", "bsdtar --format zip --options zip:compression=store -cf - " +
                                        files + " | cat > ../out.zip"},
        {"Python to a pipe", python + "pipe . | cat > ../out.zip"},
        {"Python with force_zip64", python + "zip64 . ../out.zip"},
        {"Python with 65536 entries", python + "many . ../out.zip"},
    };
    const fs::path zip = m_dir / "out.zip";
    for (const Case& c : cases) {
        fs::remove(zip);
        ASSERT_EQ(Run(c.command), 0) << c.what;
        std::vector<PeerEntry> theirs = PythonEntries(zip);
        ASSERT_FALSE(theirs.empty()) << c.what;
        ExpectSameEntries(OurEntries(zip), theirs, c.what);

        // Such an archive can be rewritten too (the library writes at most 65535 entries).
        ASSERT_EQ(ZipDeleteItems(zip.string(), {theirs.front().name}), ZipOk) << c.what;
        theirs.erase(theirs.begin());
        ExpectSameEntries(OurEntries(zip), theirs, std::string(c.what) + ", rewritten");
    }
}
