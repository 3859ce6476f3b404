#include <gtest/gtest.h>

#include <filesystem>

#include "base/gbk.h"
#include "tests/support/test_support.h"
#include "tests/zip/zip_test_util.h"
#include "zip/zip.h"
#include "zip/zip_routines.h"

using namespace ziptest;

namespace {

class ZipRoutinesTest : public ZipTest {
protected:

    // Names and contents of an archive, in order.
    static std::vector<std::pair<std::string, std::string>> Contents(const fs::path& path) {
        std::vector<std::pair<std::string, std::string>> out;
        ZipHandle* h = UnzipOpen(path.string());
        EXPECT_NE(h, nullptr);
        if (!h)
            return out;
        ZipEntry e;
        UnzipGetItem(h, -1, &e);
        int count = e.index;
        for (int i = 0; i < count; i++) {
            EXPECT_EQ(UnzipGetItem(h, i, &e), ZipOk);
            std::string data(e.unc_size, '\0');
            EXPECT_EQ(UnzipItem(h, i, data.data(), e.unc_size), ZipOk);
            out.emplace_back(e.name, data);
        }
        UnzipClose(h);
        return out;
    }

    static std::vector<std::string> Names(const fs::path& path) {
        std::vector<std::string> names;
        for (const auto& entry : Contents(path))
            names.push_back(entry.first);
        return names;
    }

    size_t FilesIn(const fs::path& folder) {
        return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
    }

    const std::string m_gbkName = Utf8ToGbk("脚本/主程序.lua");
};

// An entry as the archive holds it: the central header's name bytes, method, CRC and sizes, the
// UTF-8 flag, and the compressed bytes.
struct HeldEntry {
    std::string name;
    uint16_t method;
    uint32_t crc, comp, unc;
    bool utf8Flag;
    std::string data;
    bool operator==(const HeldEntry& o) const {
        return name == o.name && method == o.method && crc == o.crc && comp == o.comp &&
               unc == o.unc && utf8Flag == o.utf8Flag && data == o.data;
    }
};

std::vector<HeldEntry> HeldEntries(const std::string& zip) {
    std::vector<HeldEntry> out;
    size_t end = zip.rfind(std::string("PK\x05\x06", 4));
    for (size_t at = Get32(zip, end + 16); Get32(zip, at) == 0x02014b50;
         at += 46 + Get16(zip, at + 28) + Get16(zip, at + 30) + Get16(zip, at + 32)) {
        HeldEntry e{zip.substr(at + 46, Get16(zip, at + 28)),
                    Get16(zip, at + 10),
                    Get32(zip, at + 16),
                    Get32(zip, at + 20),
                    Get32(zip, at + 24),
                    (Get16(zip, at + 8) & 0x0800) != 0,
                    {}};
        size_t local = Get32(zip, at + 42);
        e.data = zip.substr(local + 30 + Get16(zip, local + 26) + Get16(zip, local + 28), e.comp);
        out.push_back(e);
    }
    return out;
}

} // namespace

// 淺 (9C 5C), 禱 (B6 5C) and 籠 (BB 5C) end in the byte of "\\": separators are replaced before
// the conversion to GBK, so such names are stored, replaced and deleted like any other.
TEST_F(ZipRoutinesTest, NamesWhoseGbkHoldsABackslashByteAreAddedReplacedAndDeleted) {
    ASSERT_EQ(Utf8ToGbk("淺禱籠"), "\x9C\x5C\xB6\x5C\xBB\x5C");
    WriteFileBytes(m_dir / "a.png", "A");
    WriteFileBytes(m_dir / "b.png", "B");
    const fs::path zip = m_dir / "pkg.rc";
    const std::string a = (m_dir / "a.png").string(), b = (m_dir / "b.png").string();
    ASSERT_EQ(ZipPath(zip.string(), "禱告"), 1);
    EXPECT_EQ(ZipAddOrReplaceFile(zip.string(), a, "res/淺色.png"), ZipOk);
    EXPECT_EQ(ZipAddOrReplaceFile(zip.string(), a, "籠\\子.png"), ZipOk);
    EXPECT_EQ(Contents(zip), (Entries{{Utf8ToGbk("禱告/"), ""},
                                    {Utf8ToGbk("res/淺色.png"), "A"},
                                    {Utf8ToGbk("籠/子.png"), "A"}}));
    // Info-ZIP lists the names as they are stored.
    const fs::path listing = m_dir / "listing.txt";
    ASSERT_EQ(std::system(("unzip -l " + zip.string() + " > " + listing.string()).c_str()), 0);
    EXPECT_NE(ReadFileBytes(listing).find(" " + Utf8ToGbk("res/淺色.png") + "\n"),
              std::string::npos);

    EXPECT_EQ(ZipAddOrReplaceFile(zip.string(), b, "RES\\淺色.png"), ZipOk);
    EXPECT_EQ(Contents(zip), (Entries{{Utf8ToGbk("禱告/"), ""},
                                    {Utf8ToGbk("籠/子.png"), "A"},
                                    {Utf8ToGbk("RES/淺色.png"), "B"}}));
    EXPECT_EQ(ZipDeleteItems(zip.string(), {"res/淺色.png", "籠/子.PNG"}), ZipOk);
    EXPECT_EQ(Contents(zip), (Entries{{Utf8ToGbk("禱告/"), ""}}));

    // A name whose GBK bytes would read back as other text (they look like UTF-8) goes in as
    // UTF-8, marked, and can be found again.
    EXPECT_EQ(ZipAddOrReplaceFile(zip.string(), a, "res/皤搏.png"), ZipOk);
    EXPECT_EQ(Contents(zip), (Entries{{Utf8ToGbk("禱告/"), ""}, {"res/皤搏.png", "A"}}));
    EXPECT_EQ(ZipDeleteItems(zip.string(), {"res/皤搏.png"}), ZipOk);

    // A delete that finds nothing says so and leaves the package as it was.
    const std::string before = ReadFileBytes(zip);
    EXPECT_EQ(ZipDeleteItems(zip.string(), {"res/淺色.png"}), ZipErrNotFound);
    EXPECT_EQ(ZipDeleteItems(zip.string(), {"禱告/", "none.png"}), ZipErrNotFound);
    EXPECT_EQ(ReadFileBytes(zip), before);
}

// The entries another tool wrote survive the deletion of a neighbour byte for byte, names
// included: GBK names holding a 0x5C byte, a name with a backslash of its own, a UTF-8 name.
TEST_F(ZipRoutinesTest, EntriesOfOtherToolsSurviveADeletionByteForByte) {
    const fs::path src = m_dir / "src", res = src / "res";
    fs::create_directories(res);
    WriteFileBytes(res / Utf8ToGbk("淺色.png"), RandomBytes(2000, 3));
    WriteFileBytes(res / "gone.png", "g");
    WriteFileBytes(res / Utf8ToGbk("禱文.txt"), TextCorpus(3000));
    WriteFileBytes(res / "a\\b.txt", "backslash");
    WriteFileBytes(res / "图.txt", "utf-8");
    const fs::path zip = m_dir / "pkg.rc";
    ASSERT_EQ(std::system(("cd " + src.string() + " && zip -q -X -r ../pkg.rc res").c_str()), 0);
    std::vector<HeldEntry> expected = HeldEntries(ReadFileBytes(zip));
    const size_t count = expected.size();
    expected.erase(std::remove_if(expected.begin(), expected.end(),
                                  [](const HeldEntry& e) { return e.name == "res/gone.png"; }),
                   expected.end());
    ASSERT_EQ(expected.size(), count - 1);

    ASSERT_EQ(ZipDeleteItems(zip.string(), {"res/gone.png"}), ZipOk);
    std::vector<HeldEntry> kept = HeldEntries(ReadFileBytes(zip));
    ASSERT_EQ(kept.size(), expected.size());
    for (size_t i = 0; i < kept.size(); i++) {
        // Our copy marks a name it reads as UTF-8; nothing else of the entry changes.
        expected[i].utf8Flag = expected[i].utf8Flag || expected[i].name == "res/图.txt";
        EXPECT_TRUE(kept[i] == expected[i]) << GbkToUtf8(expected[i].name);
    }
    EXPECT_EQ(UnzipAll(zip.string(), (m_dir / "out").string(), "res/淺色.png"), 1);
    EXPECT_EQ(ReadFileBytes(m_dir / "out" / "res" / "淺色.png"), RandomBytes(2000, 3));
}

TEST_F(ZipRoutinesTest, ZipPathMakesAnArchiveWithOneFolderOrNone) {
    EXPECT_EQ(ZipPath("   ", "x"), 0);
    EXPECT_EQ(ZipPath((m_dir / "no" / "such" / "a.zip").string(), "x"), 0);
    EXPECT_EQ(ZipPath(" " + (m_dir / "empty.zip").string() + "\t", ""), 1);
    EXPECT_EQ(fs::file_size(m_dir / "empty.zip"), 22u);
    EXPECT_EQ(ZipPath((m_dir / "res.zip").string(), "资源"), 1);
    EXPECT_EQ(Names(m_dir / "res.zip"), std::vector<std::string>{Utf8ToGbk("资源") + "/"});
    EXPECT_EQ(FilesIn(m_dir.path()), 2u); // no temporary files left
}

TEST_F(ZipRoutinesTest, UnzipAllExtractsTheNamedEntriesOrAll) {
    FileArchive(
        m_dir / "a.zip",
        {{"a.txt", "A"}, {"sub/", ""}, {"sub/b.txt", "B"}, {"c.txt", "C"}, {m_gbkName, "GBK"}});
    EXPECT_EQ(UnzipAll((m_dir / "a.zip").string(), (m_dir / "some").string(), "a.txt||sub/b.txt|"),
              1);
    EXPECT_EQ(ReadFileBytes(m_dir / "some" / "a.txt"), "A");
    EXPECT_EQ(ReadFileBytes(m_dir / "some" / "sub" / "b.txt"), "B");
    EXPECT_FALSE(fs::exists(m_dir / "some" / "c.txt"));

    EXPECT_EQ(UnzipAll((m_dir / "a.zip").string(), (m_dir / "case").string(), "A.TXT"), 1);
    EXPECT_FALSE(fs::exists(m_dir / "case" / "a.txt"));

    EXPECT_EQ(UnzipAll((m_dir / "a.zip").string(), (m_dir / "all").string(), ""), 1);
    EXPECT_EQ(ReadFileBytes(m_dir / "all" / "c.txt"), "C");
    EXPECT_EQ(ReadFileBytes(m_dir / "all" / "脚本" / "主程序.lua"), "GBK");

    EXPECT_EQ(UnzipAll((m_dir / "missing.zip").string(), (m_dir / "x").string(), ""), 0);
}

TEST_F(ZipRoutinesTest, UnzipAllStopsAtTheFirstFailingEntry) {
    FileArchive(m_dir / "bad.zip",
                {{"first.txt", "1"}, {"a/../../escape.txt", "2"}, {"last.txt", "3"}});
    EXPECT_EQ(UnzipAll((m_dir / "bad.zip").string(), (m_dir / "out").string(), ""), 0);
    EXPECT_TRUE(fs::exists(m_dir / "out" / "first.txt"));
    EXPECT_FALSE(fs::exists(m_dir / "escape.txt"));
    EXPECT_FALSE(fs::exists(m_dir / "out" / "last.txt"));
}

TEST_F(ZipRoutinesTest, AddOrReplaceCreatesReplacesAndRemoves) {
    WriteFileBytes(m_dir / "new.lua", "new content");
    fs::path zip = m_dir / "pkg.zip";
    EXPECT_EQ(ZipAddOrReplaceFile(zip.string(), (m_dir / "new.lua").string(), "脚本/主程序.lua"),
              ZipOk);
    EXPECT_EQ(Contents(zip), (Entries{{m_gbkName, "new content"}}));

    FileArchive(zip, {{"empty", ""}, {"Main.LUA", "old"}, {"dir/", ""}, {"other.txt", "o"}});
    EXPECT_EQ(ZipAddOrReplaceFile(zip.string(), (m_dir / "new.lua").string(), "main.lua"), ZipOk);
    EXPECT_EQ(
        Contents(zip),
        (Entries{{"empty", ""}, {"dir/", ""}, {"other.txt", "o"}, {"main.lua", "new content"}}));

    EXPECT_EQ(ZipAddOrReplaceFile(zip.string(), "", "OTHER.txt"), ZipOk);
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"empty", "dir/", "main.lua"}));

    EXPECT_EQ(ZipAddOrReplaceFile(zip.string(), "", "😀.txt"), ZipErrArgs); // not in GBK
    EXPECT_EQ(FilesIn(m_dir.path()), 2u);
}

TEST_F(ZipRoutinesTest, FailedRewriteLeavesTheArchiveAsItWas) {
    fs::path zip = m_dir / "pkg.zip";
    FileArchive(zip, {{"a.txt", TextCorpus(5000)}, {"b.txt", "b"}});
    std::string bytes = ReadFileBytes(zip);
    std::string damaged = bytes;
    damaged[30 + 5 + 17 + 3] ^= 0x40; // a.txt's data no longer matches its CRC
    WriteFileBytes(zip, damaged);
    EXPECT_NE(ZipDeleteItems(zip.string(), {"b.txt"}), ZipOk);
    EXPECT_EQ(ReadFileBytes(zip), damaged);
    EXPECT_EQ(ZipAddOrReplaceFile(zip.string(), (m_dir / "missing").string(), "m"), ZipErrOpenFile);
    EXPECT_EQ(FilesIn(m_dir.path()), 1u);
}

TEST_F(ZipRoutinesTest, DeleteItemsIgnoresCaseButNotDoubleByteCharacters) {
    // GBK 0x81 0x41 and 0x81 0x61 are different characters whose second bytes are "A" and "a".
    std::string upper = "\x81\x41.txt", lower = "\x81\x61.txt";
    fs::path zip = m_dir / "pkg.zip";
    FileArchive(zip,
                {{"One.txt", "1"}, {upper, "U"}, {"two.TXT", "2"}, {lower, "L"}, {"three", "3"}});
    EXPECT_EQ(ZipDeleteItems(zip.string(), {"one.TXT", "TWO.txt", GbkToUtf8(upper)}), ZipOk);
    EXPECT_EQ(Contents(zip), (Entries{{lower, "L"}, {"three", "3"}}));
}

TEST_F(ZipRoutinesTest, ConvertNamesToUtf8DropsFoldersAndRenamesFiles) {
    fs::path src = m_dir / "src.zip";
    std::string big = RandomBytes(3000, 4); // stays the same size when re-deflated
    std::string longName = Utf8ToGbk(std::string(60, 'x') + "汉字汉字汉字汉字汉字汉字汉字汉字.bin");
    FileArchive(src,
                {{Utf8ToGbk("目录/"), ""}, {"empty", ""}, {m_gbkName, "lua"}, {longName, big}});
    EXPECT_EQ(ZipConvertNamesToUtf8(src.string(), (m_dir / "out.zip").string()), 1);
    EXPECT_EQ(Contents(m_dir / "out.zip"),
              (Entries{{"empty", ""}, {"脚本/主程序.lua", "lua"}, {GbkToUtf8(longName), big}}));
    EXPECT_EQ(ZipConvertNamesToUtf8((m_dir / "none.zip").string(), (m_dir / "x.zip").string()), 0);
    EXPECT_FALSE(fs::exists(m_dir / "x.zip"));
}

TEST_F(ZipRoutinesTest, NamesMarkedUtf8AreTakenAsUtf8) {
    fs::path zip = m_dir / "py.zip";
    ASSERT_EQ(
        std::system(("python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1],'w'); "
                     "z.writestr('资源/图.txt','pic'); z.writestr('keep.txt','k'); z.close()\" " +
                     zip.string())
                        .c_str()),
        0);
    EXPECT_EQ(UnzipAll(zip.string(), (m_dir / "out").string(), "资源/图.txt"), 1);
    EXPECT_EQ(ReadFileBytes(m_dir / "out" / "资源" / "图.txt"), "pic");
    EXPECT_EQ(ZipDeleteItems(zip.string(), {"keep.TXT"}), ZipOk);
    // The entry kept is copied byte for byte: its name stays as the other tool wrote it.
    EXPECT_EQ(Contents(zip), (Entries{{"资源/图.txt", "pic"}}));
}

TEST_F(ZipRoutinesTest, UnmarkedUtf8NamesReadAsUtf8AndBackslashMatchesSlash) {
    fs::path zip = m_dir / "pkg.zip";
    // Info-ZIP on Linux writes UTF-8 names without the flag, as our writer does with these bytes.
    FileArchive(
        zip, {{"资源/图.txt", "pic"}, {m_gbkName, "gbk"}, {"res/a.png", "A"}, {"res/b.png", "B"}});
    ZipHandle* h = UnzipOpen(zip.string());
    ASSERT_NE(h, nullptr);
    ZipEntry e;
    std::vector<bool> utf8;
    for (int i = 0; i < 4; i++) {
        ASSERT_EQ(UnzipGetItem(h, i, &e), ZipOk);
        utf8.push_back(e.utf8);
    }
    UnzipClose(h);
    EXPECT_EQ(utf8, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(UnzipAll(zip.string(), (m_dir / "out").string(), "资源/图.txt"), 1);
    EXPECT_EQ(ReadFileBytes(m_dir / "out" / "资源" / "图.txt"), "pic");

    WriteFileBytes(m_dir / "new.png", "new");
    EXPECT_EQ(ZipAddOrReplaceFile(zip.string(), (m_dir / "new.png").string(), "res\\A.png"), ZipOk);
    EXPECT_EQ(ZipDeleteItems(zip.string(), {"RES\\B.png", "资源\\图.TXT"}), ZipOk);
    EXPECT_EQ(Contents(zip), (Entries{{m_gbkName, "gbk"}, {"res/A.png", "new"}}));
}

TEST_F(ZipRoutinesTest, ConvertedNamesCarryTheUtf8Flag) {
    fs::path src = m_dir / "src.zip";
    FileArchive(src, {{m_gbkName, "lua"}, {"plain.txt", "p"}});
    fs::path out = m_dir / "out.zip";
    ASSERT_EQ(ZipConvertNamesToUtf8(src.string(), out.string()), 1);
    std::string bytes = ReadFileBytes(out);
    size_t cd = Get32(bytes, bytes.size() - 22 + 16);
    std::vector<bool> flagged;
    for (size_t at = cd; Get32(bytes, at) == 0x02014b50;
         at += 46 + Get16(bytes, at + 28) + Get16(bytes, at + 30) + Get16(bytes, at + 32))
        flagged.push_back((Get16(bytes, at + 8) & 0x0800) != 0);
    EXPECT_EQ(flagged, (std::vector<bool>{true, false}));
    // Another tool lists the names as written.
    std::string listing = (m_dir / "names.txt").string();
    ASSERT_EQ(std::system(("python3 -c \"import zipfile,sys; "
                           "open(sys.argv[2],'w',encoding='utf-8').write('|'.join("
                           "zipfile.ZipFile(sys.argv[1]).namelist()))\" " +
                           out.string() + " " + listing)
                              .c_str()),
              0);
    EXPECT_EQ(ReadFileBytes(listing), "脚本/主程序.lua|plain.txt");
}

TEST_F(ZipRoutinesTest, RewritesKeepNamesGbkCannotHoldAndBytesThatAreNotGbk) {
    fs::path zip = m_dir / "pkg.zip";
    // "\x81\x7F" is no GBK character; "😀" has no GBK form.
    FileArchive(zip, {{"odd\x81\x7F.bin", "o"}, {"😀.png", "e"}, {"gone.txt", "g"}});
    ASSERT_EQ(ZipDeleteItems(zip.string(), {"gone.txt"}), ZipOk);
    EXPECT_EQ(Contents(zip), (Entries{{"odd\x81\x7F.bin", "o"}, {"😀.png", "e"}}));
    std::string bytes = ReadFileBytes(zip);
    size_t cd = Get32(bytes, bytes.size() - 22 + 16);
    size_t second = cd + 46 + Get16(bytes, cd + 28) + Get16(bytes, cd + 30) + Get16(bytes, cd + 32);
    EXPECT_EQ(Get16(bytes, cd + 8) & 0x0800, 0);          // raw bytes stay unmarked
    EXPECT_EQ(Get16(bytes, second + 8) & 0x0800, 0x0800); // the UTF-8 name is marked
}

// Which entries a rewrite drops is read from the central directory alone: an entry whose local
// header disagrees with its central one can be deleted or replaced, which repairs the package.
TEST_F(ZipRoutinesTest, EntryWhoseHeadersDisagreeCanBeDeletedOrReplaced) {
    struct Case {
        const char* what;
        size_t field; // offset in the local header
    } cases[] = {{"method", 8}, {"crc", 14}, {"name length", 26}};
    fs::path zip = m_dir / "pkg.zip";
    WriteFileBytes(m_dir / "new.txt", "repaired");
    for (const Case& c : cases) {
        FileArchive(zip, {{"a.txt", "first"}, {"bad.txt", TextCorpus(3000)}, {"c.txt", "third"}});
        std::string bytes = ReadFileBytes(zip);
        size_t central = bytes.find("bad.txt", Get32(bytes, bytes.size() - 22 + 16)) - 46;
        size_t local = Get32(bytes, central + 42);
        bytes[local + c.field] ^= 0x01;
        WriteFileBytes(zip, bytes);
        ZipHandle* h = UnzipOpen(zip.string());
        ASSERT_NE(h, nullptr) << c.what;
        ZipEntry e;
        EXPECT_EQ(UnzipGetItem(h, 1, &e), ZipErrCorrupt) << c.what;
        UnzipClose(h);

        EXPECT_EQ(ZipDeleteItems(zip.string(), {"BAD.txt"}), ZipOk) << c.what;
        EXPECT_EQ(Contents(zip), (Entries{{"a.txt", "first"}, {"c.txt", "third"}})) << c.what;

        WriteFileBytes(zip, bytes);
        EXPECT_EQ(ZipAddOrReplaceFile(zip.string(), (m_dir / "new.txt").string(), "bad.txt"), ZipOk)
            << c.what;
        EXPECT_EQ(Contents(zip),
                  (Entries{{"a.txt", "first"}, {"c.txt", "third"}, {"bad.txt", "repaired"}}))
            << c.what;
    }
}
