#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "editor/core/lua_formatter.h"
#include "tests/editor/core/format_corpus.h"

namespace {

std::string Format(const std::string& text, LuaFormatter* out = nullptr) {
    LuaFormatter formatter;
    std::string result = FormatLuaSource(formatter, text);
    if (out)
        *out = formatter;
    return result;
}

struct Case {
    const char* name;
    std::string in;
    std::string out;
};

} // namespace

TEST(LuaFormatter, Table) {
    const Case cases[] = {
        {"empty", "", ""},
        {"one line", "x = 1", "x = 1\n"},
        {"crlf", "a\r\nb\r\n", "a\nb\n"},
        {"if block", "if x then\n  y()\nend", "if x then\n\ty()\nend\n"},
        {"one-line block", "if x then y end\nz", "if x then y end\nz\n"},
        {"middles", "if a then\nb\nelseif c then\nd\nelse\ne\nend",
         "if a then\n\tb\nelseif c then\n\td\nelse\n\te\nend\n"},
        {"closer at level 0", "end\nuntil x\ny", "end\nuntil x\ny\n"},
        {"end end", "if a then\nif b then\nx\nend end\ny",
         "if a then\n\tif b then\n\t\tx\n\tend end\n\ty\n"},
        {"repeat", "repeat\nx()\nuntil y\nrepeat x() until y\nz",
         "repeat\n\tx()\nuntil y\nrepeat x() until y\nz\n"},
        {"first keyword decides", "local f = function()\nx\nend",
         "local f = function()\n\tx\nend\n"},
        {"end then opener", "f(function()\nx\nend, function()\ny",
         "f(function()\n\tx\nend, function()\ny\n"},
        {"else if", "if a then\nb\nelse if c then\nd", "if a then\n\tb\nelse if c then\n\td\n"},
        {"bare do", "do\nx\nend\nend", "do\nx\nend\nend\n"},
        {"strings", "s = \"if \\\" then\" x = 'end'\ny", "s = \"if \\\" then\" x = 'end'\ny\n"},
        {"line comment", "x = 1 -- if then\ny", "x = 1 -- if then\ny\n"},
        {"minus", "a - -b if", "a - -b if\n"},
        {"long comment", "--[[ if\nfunction f()\n]] if x then\ny",
         "--[[ if\nfunction f()\n]] if x then\n\ty\n"},
        {"levelled comment", "--[==[\n]]\nif\n]==]\nz", "--[==[\n]]\nif\n]==]\nz\n"},
        {"open bracket at line end", "--[=\nif x then\ny", "--[=\nif x then\n\ty\n"},
        {"not a long comment", "--[ if\nz", "--[ if\nz\n"},
        {"long string is code", "s = [[ if ]]\nz", "s = [[ if ]]\n\tz\n"},
        {"blank line in block", "if a then\n   \nend", "if a then\n\t\nend\n"},
        {"chinese word", "一end\nx", "一end\nx\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.in), c.out) << c.name;
}

// The white space inside a literal that spans lines is part of its value: the lines it covers
// keep their bytes, and only the code around it is re-indented.
TEST(LuaFormatter, LiteralsSpanningLinesKeepTheirBytes) {
    const Case cases[] = {
        {"long string", "if a then\ns = [[\n  缩进的行\n\t\n]]\n  x()\nend",
         "if a then\n\ts = [[\n  缩进的行\n\t\n]]\n\tx()\nend\n"},
        {"levelled long string", "if a then\ns = [==[\n  a ]] \n  ]==]\nend",
         "if a then\n\ts = [==[\n  a ]] \n  ]==]\nend\n"},
        {"trailing space in a long string", "s = [[a   \n  b]]   ", "s = [[a   \n  b]]\n"},
        {"long comment", "if a then\n--[[\n   note  \n]]\nend",
         "if a then\n\t--[[\n   note  \n]]\nend\n"},
        {"levelled long comment", "--[=[ x\n  ]]\n  ]=]\n  y", "--[=[ x\n  ]]\n  ]=]\ny\n"},
        {"escaped line end", "if a then\n  s = \"a\\\n   b\"\n  x()\nend",
         "if a then\n\ts = \"a\\\n   b\"\n\tx()\nend\n"},
        {"escaped line end twice", "s = 'a\\\n  b\\\n  c'\n  y", "s = 'a\\\n  b\\\n  c'\ny\n"},
        {"skipped line end", "s = \"a\\z  \n    b\"\n  y", "s = \"a\\z  \n    b\"\ny\n"},
        {"escaped backslash ends no line", "s = \"a\\\\\"\n  y", "s = \"a\\\\\"\ny\n"},
        {"quote inside a long string", "s = [[ it's\n  x]]\n  y", "s = [[ it's\n  x]]\ny\n"},
        {"long bracket inside a quote", "s = '[['\n  y", "s = '[['\ny\n"},
        {"crlf inside a long string", "s = [[\r\n  a\r\n]]\r\n", "s = [[\n  a\n]]\n"},
        // LF CR is one line break, as Lua reads it: the string keeps its length.
        {"lf cr inside a long string", "s = [[\n\r  a\n\r\n\r]]\n\rx", "s = [[\n  a\n\n]]\nx\n"},
        {"lf cr after an escape", "s = 'a\\\n\r  b'\n\r  y", "s = 'a\\\n  b'\ny\n"},
        {"cr lf cr", "s = [[a\r\n\rb]]", "s = [[a\n\nb]]\n"},
        // An unfinished string keeps what follows a backslash: trimmed, the tab would leave a
        // line continuation that the next formatting reads differently.
        {"unfinished string", "s = \"a\\\t\n  b", "s = \"a\\\t\nb\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Format(c.in), c.out) << c.name;
        EXPECT_EQ(Format(c.out), c.out) << c.name << ", formatted again";
    }
}

TEST(LuaFormatter, CollectsFunctionNamesThatStartALine) {
    LuaFormatter formatter;
    Format("function f()\nend\nfunction  g.h()\nend\nlocal function l()\nend\nfunction(x)\n"
           "function obj:method()\nend\n--[[\nfunction hidden()\n]]\nfunction f()\nend",
           &formatter);
    EXPECT_EQ(formatter.functionNames, (std::vector<std::string>{"f", "g.h", "obj", "f"}));
}

TEST(LuaFormatter, Helpers) {
    EXPECT_EQ(MakeIndent(0), "");
    EXPECT_EQ(MakeIndent(-1), "");
    EXPECT_EQ(MakeIndent(2), "\t\t");
    EXPECT_EQ(TrimLeftSpace(" \t\r\nx y \n"), "x y \n");
    EXPECT_EQ(TrimRightSpace(" x y \r\n\v\f"), " x y");
    EXPECT_EQ(TrimLeftSpace("   "), "");
    EXPECT_EQ(TrimRightSpace("   "), "");
    EXPECT_EQ(ClassifyLuaKeyword("End"), LuaKeywordRole::kNone);
    EXPECT_EQ(ClassifyLuaKeyword("then"), LuaKeywordRole::kNone);
    EXPECT_EQ(ClassifyLuaKeyword("elseif"), LuaKeywordRole::kMiddle);
}

namespace {

// Seeded random scripts built from the pieces the formatter reacts to: block keywords, quotes,
// comments, long brackets, white space of every kind, line ends and non-ASCII text.
std::vector<std::string> RandomLuaCorpus() {
    const std::vector<std::string> pieces = {
        "if",  "then",  "else", "elseif", "end",  "function", "while", "do",  "repeat", "until",
        "for", "local", "x",    "f()",    "a.b",  "obj:m",    "=",     "1",   "\"",     "'",
        "\\",  "--",    "--[[", "--[==[", "]]",   "]==]",     "[[",    "[=[", "(",      ")",
        "{",   "}",     ";",    "一",     "按钮", "\xE5",     " ",     "  ",  "\t",     "\v",
        "\f",  "\n",    "\n",   "\r\n",   "\r",   "\n\n",
    };
    return format_test::RandomCorpus(pieces);
}

} // namespace

// Formatting only moves white space, and a formatted script is already formatted.
TEST(LuaFormatter, RandomScriptsKeepTheirTextAndFormatOnce) {
    for (const std::string& text : RandomLuaCorpus()) {
        SCOPED_TRACE(testing::PrintToString(text));
        const std::string once = Format(text);
        EXPECT_EQ(format_test::WithoutWhiteSpace(once), format_test::WithoutWhiteSpace(text));
        EXPECT_EQ(Format(once), once);
    }
}
