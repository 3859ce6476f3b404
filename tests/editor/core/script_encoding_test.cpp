#include "editor/core/script_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "base/gbk.h"
#include "editor/core/gbk_file.h"
#include "tests/support/test_support.h"

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

const std::string kText = "print(\"中文\")\n-- 注释\n";

TEST(ScriptEncoding, DecidesOnceFromTheBytes) {
    struct Case {
        const char* what;
        std::string bytes;
        ScriptEncoding encoding;
    } cases[] = {
        {"GBK", Utf8ToGbk(kText), ScriptEncoding::kGbk},
        {"UTF-8", kText, ScriptEncoding::kUtf8},
        {"UTF-8 with a mark", std::string(kUtf8Bom) + kText, ScriptEncoding::kUtf8Bom},
        {"a mark alone", std::string(kUtf8Bom), ScriptEncoding::kUtf8Bom},
        {"a mark before bytes that are no UTF-8", std::string(kUtf8Bom) + Utf8ToGbk(kText),
         ScriptEncoding::kUtf8Bom},
        {"pure ASCII", "print('hi')\n", ScriptEncoding::kGbk},
        {"empty", "", ScriptEncoding::kGbk},
        {"four-byte character", "s = '\xF0\x9F\x98\x80'", ScriptEncoding::kUtf8},
        // Well-formed GBK that is no well-formed UTF-8 in each way UTF-8 can break.
        {"overlong form", "a\xC0\xAF", ScriptEncoding::kGbk},
        {"overlong three bytes", "\xE0\x80\xAF", ScriptEncoding::kGbk},
        {"surrogate", "\xED\xA0\x80", ScriptEncoding::kGbk},
        {"above U+10FFFF", "\xF4\x90\x80\x80", ScriptEncoding::kGbk},
        {"character cut off at the end", kText + "\xE4\xB8", ScriptEncoding::kGbk},
        {"lone continuation byte", "\x80", ScriptEncoding::kGbk},
        {"part of a mark", "\xEF\xBB", ScriptEncoding::kGbk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DetectScriptEncoding(c.bytes), c.encoding);
        // Fed one byte at a time, the scan decides the same.
        Utf8Scan scan;
        for (char b : c.bytes)
            scan.Feed(std::string_view(&b, 1));
        EXPECT_EQ(DecideScriptEncoding(c.bytes, scan), c.encoding);
    }
}

// What the packer stores: the same UTF-8 text whatever the file's encoding.
TEST(ScriptEncoding, TextAsUtf8DropsTheMarkAndConvertsGbkOnly) {
    EXPECT_EQ(ScriptTextAsUtf8(Utf8ToGbk(kText)), kText);
    EXPECT_EQ(ScriptTextAsUtf8(kText), kText);
    EXPECT_EQ(ScriptTextAsUtf8(std::string(kUtf8Bom) + kText), kText);
    EXPECT_EQ(ScriptTextAsUtf8("x = 1\n"), "x = 1\n");
}

// What is compiled and packed: the text whose encoding is certain, or a fault naming the line of
// the first byte that the likelier reading cannot take; never a guess.
TEST(ScriptEncoding, CheckedTextRefusesBytesThatAreNeitherUtf8NorGbk) {
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        int line;
        unsigned char byte;
    } cases[] = {
        {"GBK", Utf8ToGbk(kText), true, 0, 0},
        {"GBK whose second byte is a backslash", Utf8ToGbk("s = '淺色'\n"), true, 0, 0},
        {"UTF-8", kText, true, 0, 0},
        {"UTF-8 with a mark", std::string(kUtf8Bom) + kText, true, 0, 0},
        {"ASCII", "x = 1\n", true, 0, 0},
        {"Latin-1", "x = 1\r\ns = 'caf\xE9'\n", false, 2, 0xE9},
        {"LF CR is one line break", "a\n\rb\n\rs = '\xE9'", false, 3, 0xE9},
        {"lone CR ends a line", "a\rb\r\xFF", false, 3, 0xFF},
        {"UTF-8 with one stray byte", kText + "\n\n" + kText + "x = '\xE9'", false, 7, 0xE9},
        {"GBK with one stray byte", Utf8ToGbk(kText) + "\xFF", false, 3, 0xFF},
        {"a mark before bytes that are no UTF-8", std::string(kUtf8Bom) + "ok\n\xD6\xD0", false, 2,
         0xD6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = "untouched";
        EncodingFault fault;
        EXPECT_EQ(ScriptTextAsUtf8Checked(c.bytes, &text, &fault), c.ok);
        if (c.ok) {
            EXPECT_EQ(text, ScriptTextAsUtf8(c.bytes));
            continue;
        }
        EXPECT_EQ(text, "untouched");
        EXPECT_EQ(fault.line, c.line);
        EXPECT_EQ(fault.byte, c.byte);
    }
    EXPECT_EQ(DescribeEncodingFault({3, 0xE9}),
              "既不是UTF-8也不是GBK编码(第3行有无法识别的字节0xE9),请存为GBK或UTF-8");
}

// The editor opens each kind readable and saves it back byte for byte, also when the file is
// larger than the pieces it is read in and a character straddles two of them.
TEST(ScriptEncoding, EditorFilesRoundTripLosslessly) {
    std::string big;
    while (big.size() < 600 * 1024)
        big += "x" + kText; // the odd length moves characters across piece boundaries
    struct Case {
        const char* what;
        std::string bytes;
        std::string text; // what the editor shows
        ScriptEncoding encoding;
    } cases[] = {
        {"GBK", Utf8ToGbk(kText), kText, ScriptEncoding::kGbk},
        {"UTF-8", kText, kText, ScriptEncoding::kUtf8},
        {"UTF-8 with a mark", std::string(kUtf8Bom) + kText, kText, ScriptEncoding::kUtf8Bom},
        {"large UTF-8", big, big, ScriptEncoding::kUtf8},
        {"large UTF-8 with a mark", std::string(kUtf8Bom) + big, big, ScriptEncoding::kUtf8Bom},
        {"large GBK", Utf8ToGbk(big), big, ScriptEncoding::kGbk},
        {"a mark before GBK bytes", std::string(kUtf8Bom) + Utf8ToGbk(kText), Utf8ToGbk(kText),
         ScriptEncoding::kUtf8Bom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string path = (dir / "a.lua").string();
        WriteFileBytes(path, c.bytes);
        std::string text, error;
        ScriptEncoding encoding = ScriptEncoding::kGbk;
        ASSERT_TRUE(ReadScriptFileAsUtf8(
            path,
            [&](std::string_view piece) {
                // Pieces end on character boundaries: each one stands on its own.
                if (IsValidUtf8(c.text)) {
                    EXPECT_TRUE(IsValidUtf8(piece));
                }
                text.append(piece);
            },
            &encoding, &error))
            << error;
        EXPECT_EQ(encoding, c.encoding);
        EXPECT_TRUE(text == c.text) << "text differs";
        ASSERT_TRUE(WriteUtf8ScriptFile(path, text, encoding, &error)) << error;
        EXPECT_TRUE(ReadFileBytes(path) == c.bytes) << "bytes differ";
    }
}

} // namespace

// GBK text stays GBK while GBK holds it; the first character it cannot hold moves the save to
// UTF-8 and is named. UTF-8 files stay as they are.
TEST(ScriptEncoding, SavesGbkTextAsUtf8OnlyWhenGbkCannotHoldIt) {
    const std::string rawByte = GbkToUtf8Lossless("\xFF"); // a stand-in for a byte GBK cannot read
    struct Case {
        const char* name;
        std::string text;
        ScriptEncoding loaded;
        ScriptEncoding saved;
        std::string unheld;
    };
    const Case cases[] = {
        {"Chinese", "中文 ·—“”", ScriptEncoding::kGbk, ScriptEncoding::kGbk, ""},
        {"ASCII", "print(1)", ScriptEncoding::kGbk, ScriptEncoding::kGbk, ""},
        {"stand-in of a raw byte", "a" + rawByte, ScriptEncoding::kGbk, ScriptEncoding::kGbk, ""},
        {"emoji then Korean", "中 \xF0\x9F\x98\x80 한", ScriptEncoding::kGbk, ScriptEncoding::kUtf8,
         "\xF0\x9F\x98\x80"},
        {"Korean first", "한 \xF0\x9F\x98\x80", ScriptEncoding::kGbk, ScriptEncoding::kUtf8, "한"},
        {"malformed byte before", "\xC0 ❤", ScriptEncoding::kGbk, ScriptEncoding::kUtf8, "❤"},
        {"UTF-8 file", "\xF0\x9F\x98\x80", ScriptEncoding::kUtf8, ScriptEncoding::kUtf8, ""},
        {"marked file", "한", ScriptEncoding::kUtf8Bom, ScriptEncoding::kUtf8Bom, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string unheld = "stale";
        EXPECT_EQ(EncodingToSave(c.text, c.loaded, &unheld), c.saved);
        EXPECT_EQ(unheld, c.unheld);
    }
}
