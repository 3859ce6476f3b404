#include "snaptools/core/dict_file.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "base/gbk.h"
#include "tests/support/test_support.h"

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

TEST(SplitStdString, KeepsEmptyPieces) {
    struct Case {
        std::string text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"", {""}},      {"a", {"a"}},           {"a$b", {"a", "b"}}, {"a$$b", {"a", "", "b"}},
        {"$", {"", ""}}, {"$a$", {"", "a", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitStdString(c.text, '$'), c.pieces) << c.text;
}

TEST(ParseDictLine, ValidatesAndSplitsLines) {
    struct Case {
        std::string line;
        bool valid;
        std::string code, text;
    } cases[] = {
        {"33$1$0.0.4$3", true, "33$1$0.0.4$3", ""},
        {"A$33$1$0.0.4$3", true, "33$1$0.0.4$3", "A"},
        {"$33$1$0.0.4$3", true, "33$1$0.0.4$3", ""},
        {"A$33$x$a.b.4$3", true, "33$x$a.b.4$3", "A"},   // p1 and the first dot pieces unread
        {"A$33$1$0.0.4$3x", true, "33$1$0.0.4$3x", "A"}, // width as written, read like atoi
        {"A$33$1$0.0.4$abc", true, "33$1$0.0.4$abc", "A"},
        {"333$1$0.0.4$3", false, "", ""},  // odd hex length
        {"$1$0.0.4$3", false, "", ""},     // empty hex
        {"33$1$0.4$3", false, "", ""},     // two dot pieces
        {"33$1$0.0.0.4$3", false, "", ""}, // four dot pieces
        {"33$1$0.0.4$-3", false, "", ""},  // negative width
        {"33$1$0.0.4", false, "", ""},     // three pieces
        {"A$B$33$1$0.0.4$3", false, "", ""},
        {"A$ 33$1$0.0.4$3", false, "", ""}, // codes are printable ASCII
        {"A$33$1$0.0.4$3 ", false, "", ""},
        {"A$33$1$0.0.4$\xb3", false, "", ""},
        {"A$33$1$0.\xd6\xd0.4$3", false, "", ""},
        {"中 文$33$1$0.0.4$3", true, "33$1$0.0.4$3", "中 文"},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        GlyphCode code = "old";
        std::string text = "old";
        EXPECT_EQ(ParseDictLine(c.line, &code, &text), c.valid) << c.line;
        if (c.valid) {
            EXPECT_EQ(code, c.code) << c.line;
            EXPECT_EQ(text, c.text) << c.line;
            EXPECT_EQ(MakeDictLine(code, text), c.text.empty() ? c.code : c.text + "$" + c.code);
        }
    }
}

// A canonical file: codes in byte order, CR LF ends, texts in GBK.
std::string CanonicalFile() {
    return Utf8ToGbk("一$0b$1$0.0.3$4\r\n") + "13$1$0.0.3$5\r\n" + Utf8ToGbk("A$33$1$0.0.4$3\r\n") +
           Utf8ToGbk("中文字$ff0f$1$0.0.12$4\r\n");
}

TEST(DictFile, CanonicalFileRoundTripsByteForByte) {
    GlyphDict dict;
    DictLoadResult result = ParseDictBytes(CanonicalFile(), &dict);
    ASSERT_EQ(result.status, DictLoadStatus::kOk);
    EXPECT_EQ(dict, (GlyphDict{{"0b$1$0.0.3$4", "一"},
                               {"13$1$0.0.3$5", ""},
                               {"33$1$0.0.4$3", "A"},
                               {"ff0f$1$0.0.12$4", "中文字"}}));
    std::string bytes;
    ASSERT_TRUE(FormatDictBytes(dict, &bytes));
    EXPECT_EQ(bytes, CanonicalFile());

    TempDir dir;
    std::string path = (dir / "dict.txt").string();
    ASSERT_TRUE(SaveDictFile(path, dict));
    EXPECT_EQ(ReadFileBytes(path), CanonicalFile());
    GlyphDict again;
    EXPECT_TRUE(LoadDictFile(path, &again).ok());
    EXPECT_EQ(again, dict);
}

TEST(DictFile, BytesThatAreNoGbkSurviveARoundTrip) {
    std::string file = std::string("\x80\xff$33$1$0.0.4$3\r\n", 17);
    GlyphDict dict;
    ASSERT_TRUE(ParseDictBytes(file, &dict).ok());
    std::string bytes;
    ASSERT_TRUE(FormatDictBytes(dict, &bytes));
    EXPECT_EQ(bytes, file);
}

TEST(DictFile, ReadsAnyMixOfLineEnds) {
    struct Case {
        std::string bytes;
        size_t entries;
    } cases[] = {
        {"A$33$1$0.0.4$3\nB$03$1$0.0.2$2\n", 2},
        {"A$33$1$0.0.4$3\r\nB$03$1$0.0.2$2", 2},       // the last line needs no line end
        {"A$33$1$0.0.4$3\rB$03$1$0.0.2$2\r", 2},       // lone CR
        {"A$33$1$0.0.4$3\r\r\nB$03$1$0.0.2$2\n\r", 2}, // blank lines are skipped
        {"\r\n\r\n  \r\n", 0},
        {"  A$33$1$0.0.4$3  \n", 1},             // blanks at the ends are trimmed
        {"A$33$1$0.0.4$3\nB$33$1$0.0.4$3\n", 1}, // a later text replaces an earlier one
        {"", 0},
    };
    for (const Case& c : cases) {
        GlyphDict dict;
        EXPECT_EQ(ParseDictBytes(c.bytes, &dict).status, DictLoadStatus::kOk) << c.bytes;
        EXPECT_EQ(dict.size(), c.entries) << c.bytes;
    }
    GlyphDict dict;
    ASSERT_TRUE(ParseDictBytes("A$33$1$0.0.4$3\nB$33$1$0.0.4$3\n", &dict).ok());
    EXPECT_EQ(dict.begin()->second, "B");
}

TEST(DictFile, ABadLineEmptiesTheDictionaryAndNamesTheLine) {
    struct Case {
        std::string bytes;
        DictLoadStatus status;
        int line;
    } cases[] = {
        {"A$33$1$0.0.4$3\r\nA$333$1$0.0.4$3\r\n", DictLoadStatus::kBadLine, 2},
        {"A$33$1$0.0.4$3\r\n\r\nA$33$1$0.4$3\r\n", DictLoadStatus::kBadLine, 3},
        {"A$33$1$0.0.4$3\rjunk\n", DictLoadStatus::kBadLine, 2},
        {"A$B$33$1$0.0.4$3", DictLoadStatus::kBadLine, 1},
        {std::string(kMaxDictLineBytes + 1, 'a') + "\n", DictLoadStatus::kLineTooLong, 1},
        {std::string(kMaxDictFileBytes + 1, '\n'), DictLoadStatus::kTooLarge, 0},
    };
    for (const Case& c : cases) {
        GlyphDict dict = {{"stale", ""}};
        DictLoadResult result = ParseDictBytes(c.bytes, &dict);
        EXPECT_EQ(result.status, c.status) << c.bytes.substr(0, 40);
        EXPECT_EQ(result.line, c.line) << c.bytes.substr(0, 40);
        EXPECT_FALSE(result.ok());
        EXPECT_TRUE(dict.empty());
    }
}

TEST(DictFile, LoadTellsAMissingFileFromAnUnreadableOne) {
    TempDir dir;
    GlyphDict dict = {{"stale", ""}};
    DictLoadResult missing = LoadDictFile((dir / "none.txt").string(), &dict);
    EXPECT_EQ(missing.status, DictLoadStatus::kMissing);
    EXPECT_TRUE(missing.ok());
    EXPECT_TRUE(dict.empty());
    EXPECT_EQ(LoadDictFile(dir.str(), &dict).status, DictLoadStatus::kReadError);
    WriteFileBytes(dir / "empty.txt", "");
    EXPECT_EQ(LoadDictFile((dir / "empty.txt").string(), &dict).status, DictLoadStatus::kOk);
}

TEST(DictFile, RefusesToWriteEntriesThatWouldNotReadBack) {
    struct Case {
        GlyphCode code;
        std::string text;
    } cases[] = {
        {"33$1$0.0.4$3", "a$b"},  // "$" splits the line
        {"33$1$0.0.4$3", "a\nb"}, // a line end
        {"33$1$0.0.4$3", "a\rb"},
        {"33$1$0.0.4$3", " a"}, // blanks at the line's ends are trimmed on reading
        {"33$1$0.0.4$3", "😀"},  // no GBK form
        {"333$1$0.0.4$3", "A"}, // no valid code
        {"", "A"},
        {"33$1$0.0.4$3 ", ""},
    };
    TempDir dir;
    std::string path = (dir / "dict.txt").string();
    WriteFileBytes(path, CanonicalFile());
    for (const Case& c : cases) {
        std::string bytes;
        EXPECT_FALSE(FormatDictBytes(GlyphDict{{c.code, c.text}}, &bytes)) << c.text;
        EXPECT_FALSE(SaveDictFile(path, GlyphDict{{c.code, c.text}})) << c.text;
    }
    EXPECT_EQ(ReadFileBytes(path), CanonicalFile()) << "a refused save keeps the old file";
    EXPECT_FALSE(SaveDictFile((dir / "no/such/folder.txt").string(), GlyphDict{}));
}

TEST(CheckGlyphText, AppliesTheEditorsRules) {
    struct Case {
        std::string text;
        GlyphTextCheck check;
    } cases[] = {
        {"A", GlyphTextCheck::kOk},
        {"a.b", GlyphTextCheck::kForbiddenChar},
        {"$", GlyphTextCheck::kForbiddenChar},
        {"", GlyphTextCheck::kBadText},
        {std::string(19, 'x'), GlyphTextCheck::kOk},
        {std::string(20, 'x'), GlyphTextCheck::kBadText},
        {"一二三四五六七八九十", GlyphTextCheck::kBadText}, // 20 bytes in GBK
        {"一二三四五六七八九x", GlyphTextCheck::kOk},       // 19 bytes in GBK
        {"a\nb", GlyphTextCheck::kBadText},
        {"😀", GlyphTextCheck::kBadText},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckGlyphText(c.text), c.check) << c.text;
}

} // namespace
