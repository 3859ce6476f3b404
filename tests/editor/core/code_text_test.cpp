#include <gtest/gtest.h>

#include <string>

#include "editor/core/code_text.h"

using namespace std::string_literals;

TEST(CommentLuaText, WrapsInALevelThreeLongComment) {
    EXPECT_EQ(CommentLuaText("x = 1"), "--[===[x = 1]===]");
    EXPECT_EQ(CommentLuaText("a\0b"s), "--[===[a\0b]===]"s);
}

// A text holding the level-three closer, or ending in what the closer would finish, gets the
// first level whose closer it cannot end early.
TEST(CommentLuaText, ChoosesALevelTheTextCannotClose) {
    const std::pair<std::string, std::string> cases[] = {
        {"s = ']===]'", "--[====[s = ']===]']====]"},
        {"]===] ]====] ]=====]", "--[======[]===] ]====] ]=====]]======]"},
        {"t[1] = x]===", "--[====[t[1] = x]===]====]"},
        {"a]", "--[===[a]]===]"},
        {"]]==]=]", "--[===[]]==]=]]===]"},
        {"]===", "--[====[]===]====]"},
    };
    for (const auto& [text, comment] : cases) {
        EXPECT_EQ(CommentLuaText(text), comment) << text;
        std::string back;
        EXPECT_TRUE(UncommentLuaText(comment, &back));
        EXPECT_EQ(back, text);
    }
}

struct UncommentCase {
    std::string in;
    bool changes;
    std::string out;
};

TEST(UncommentLuaText, Table) {
    const UncommentCase cases[] = {
        {"--[==[x]==]", true, "x"},
        {"--[[a]]b", true, "ab"},
        {"y = 1 -- note", true, "y = 1  note"},
        {"--[===[x = 1]===]", true, "x = 1"},
        // A minus before the comment stays; the long bracket after "--" is still found.
        {"a-b --[[c]]", true, "a-b c"},
        {"-x--[[a]]", true, "-xa"},
        // The last closer of the right level closes; what follows it stays.
        {"--[[a]]b]]c", true, "a]]bc"},
        {"--[=[a]]b]=]c", true, "a]]bc"},
        // Nothing to take off.
        {"a - b", false, ""},
        {"--[[x", false, ""},
        {"--", false, ""},
        {"--[[", false, ""},
        {"", false, ""},
        // An incomplete long bracket is plain text after a line comment.
        {"--[=x", true, "[=x"},
        // NUL bytes are ordinary bytes.
        {"a\0--[[b\0]]c"s, true, "a\0b\0c"s},
    };
    for (const UncommentCase& c : cases) {
        std::string out = "untouched";
        EXPECT_EQ(UncommentLuaText(c.in, &out), c.changes) << c.in;
        EXPECT_EQ(out, c.changes ? c.out : "untouched") << c.in;
    }
}

TEST(IndentFollowingLines, IndentsEveryLineButTheFirst) {
    EXPECT_EQ(IndentFollowingLines("a\nb", 4), "a\n    b");
    EXPECT_EQ(IndentFollowingLines("a\r\nb\r\n", 2), "a\r\n  b\r\n  ");
    EXPECT_EQ(IndentFollowingLines("a\nb", 0), "a\nb");
    EXPECT_EQ(IndentFollowingLines("a\nb", -3), "a\nb");
    EXPECT_EQ(IndentFollowingLines("", 4), "");
}

TEST(ConvertLineEnds, EveryKindOfLineEndBecomesTheGivenOne) {
    EXPECT_EQ(ConvertLineEnds("a\nb\r\nc\rd", "\r\n"), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(ConvertLineEnds("a\r\n\r\n", "\n"), "a\n\n");
    EXPECT_EQ(ConvertLineEnds("\n\r", "\r\n"), "\r\n\r\n");
    EXPECT_EQ(ConvertLineEnds("x\0y"s, "\r\n"), "x\0y"s);
}
