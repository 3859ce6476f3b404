#include "base/text_util.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_support.h"

namespace {

TEST(TextUtil, GbkRoundTripsAndUnmappable) {
    struct Case {
        std::string ansi, utf8;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"\xBD\xC5\xB1\xBE\\main.lua", "脚本\\main.lua"},
        {"\xD6\xD0 \xCE\xC4", "中 文"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8);
        EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi);
    }
    EXPECT_EQ(Utf8ToAnsi("a😀b"), "a?b"); // no GBK form
    EXPECT_EQ(AnsiToUtf8("a\xFF"
                         "b"),
              "a?b"); // not GBK
}

TEST(TextUtil, TrimTable) {
    struct Case {
        const char* in;
        const char* left;
        const char* both;
    } cases[] = {
        {"", "", ""},
        {"  \r\n", "", ""},
        {" \na b\r\n ", "a b\r\n ", "a b"},
        {"\tx\t", "\tx\t", "\tx\t"}, // tabs are not trimmed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrTrimLeft(c.in), c.left);
        EXPECT_EQ(StrTrim(c.in), c.both);
    }
}

TEST(TextUtil, StartsEndsTable) {
    EXPECT_TRUE(StrStartsWith("abc", ""));
    EXPECT_TRUE(StrStartsWith("abc", "ab"));
    EXPECT_FALSE(StrStartsWith("ab", "abc"));
    EXPECT_TRUE(StrEndsWith("abc", ""));
    EXPECT_TRUE(StrEndsWith("abc", "bc"));
    EXPECT_FALSE(StrEndsWith("ab", "xab"));
    EXPECT_FALSE(StrEndsWith("abc", "ab"));
}

TEST(TextUtil, ReplaceAllTable) {
    struct Case {
        std::string text, from, to, expected;
    } cases[] = {
        {"a.b.c", ".", "\\", "a\\b\\c"},
        {"aaa", "a", "aa", "aaaaaa"}, // resumes after the inserted text
        {"abc", "", "x", "abc"},      // empty pattern: nothing
        {"abab", "ab", "", ""},
        {"", "a", "b", ""},
    };
    for (auto c : cases) {
        ReplaceAll(c.text, c.from, c.to);
        EXPECT_EQ(c.text, c.expected) << c.from;
    }
}

TEST(TextUtil, CompareTextTable) {
    struct Case {
        const char* a;
        const char* b;
        bool ignoreCase;
        int n;
        int expected;
    } cases[] = {
        {"abc", "abc", false, 0, 0},  {"abc", "abd", false, 0, -1},
        {"abd", "abc", false, 0, 1},  {"ABC", "abc", true, 0, 0},
        {"ABC", "abc", false, 0, -1}, {"sleep", "SLE", true, 3, 0},
        {"sl", "sle", true, 3, -1},   {"snapshot", "sle", true, 3, 1},
        {"中文", "中", false, 3, 0}, // bytes of UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareText(c.a, c.b, c.ignoreCase, c.n), c.expected) << c.a << " " << c.b;
}

TEST(TextUtil, SplitStringTable) {
    using V = std::vector<std::string>;
    struct Case {
        const char* text;
        const char* separator;
        V expected;
    } cases[] = {
        {"a||b|", "|", V{"a", "b"}},
        {"", "|", V{}},
        {"|||", "|", V{}},
        {"左对齐|居中", "|", V{"左对齐", "居中"}},
        {"a b", nullptr, V{"a b"}},
        {"xaby", "ab", V{"x", "by"}}, // only the first byte of a longer separator is skipped
    };
    for (const auto& c : cases) {
        V out;
        SplitString(c.text, c.separator, &out);
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST(TextUtil, HexToIntTable) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"ff", 255},  {"0xFF", 255},        {"g1", 1}, {"", 0},
        {nullptr, 0}, {"00FF00", 0x00FF00}, {"-1", 1}, {"1FFFFFFFF", -1}, // wraps at 32 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(HexToInt(c.text), c.expected) << (c.text ? c.text : "(null)");
}

TEST(TextUtil, StringLiteralsEscapeWhatWouldEndOrBreakThem) {
    struct Case {
        std::string text, json, lua;
    } cases[] = {
        {"a\"b\\c", R"("a\"b\\c")", R"("a\"b\\c")"},
        {"1\n2\r3\t4", R"("1\n2\r3\t4")", "\"1\\n2\\r3\t4\""},
        {std::string("x\x01y", 3), R"("x\u0001y")", std::string("\"x\x01y\"", 5)},
        {"中文", "\"中文\"", "\"中文\""},
        {"a\u2028b\u2029c", R"("a\u2028b\u2029c")", "\"a\u2028b\u2029c\""},
        // A digit after NUL must not join its escape (Lua reads up to three digits).
        {std::string("\0" "12", 3), R"("\u000012")", R"("\00012")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JsonStringLiteral(c.text), c.json) << c.text;
        EXPECT_EQ(LuaStringLiteral(c.text), c.lua) << c.text;
    }
}

// What the literals are for: the language reads them back as the text, byte for byte.
TEST(TextUtil, StringLiteralsReadBackAsTheirText) {
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    const std::string texts[] = {all, std::string("\0" "0\0" "9\0", 5), "\\\"\n\r", "末尾\\"};
    testing_support::TempDir dir;
    for (const std::string& text : texts) {
        testing_support::WriteFileBytes(dir / "expected", text);
        testing_support::WriteFileBytes(dir / "read.lua", "io.write(" + LuaStringLiteral(text) + ")");
        EXPECT_EQ(testing_support::CommandOutput("lua5.3 " + (dir / "read.lua").string()), text);
        if (text == all)
            continue; // bytes that are no UTF-8 are no JSON text
        testing_support::WriteFileBytes(dir / "read.json", JsonStringLiteral(text));
        EXPECT_EQ(testing_support::CommandOutput(
                      "python3 -c 'import json,sys; sys.stdout.buffer.write(json.load(open(sys.argv[1],"
                      " encoding=\"utf-8\")).encode(\"utf-8\"))' " +
                      (dir / "read.json").string()),
                  text);
    }
}

} // namespace
