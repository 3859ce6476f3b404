#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/core/completion_tip.h"

namespace {

// Every byte of ASCII is 1 pixel wide, every UTF-8 character of three bytes 2 pixels.
int Measure(std::string_view text) {
    int width = 0;
    for (unsigned char c : text)
        width += c < 0x80 ? 1 : ((c & 0xC0) == 0xC0 ? 2 : 0);
    return width;
}

using Lines = std::vector<std::string>;

} // namespace

TEST(TipLayout, BreaksAtLineEndsThenSpacesThenCharacters) {
    struct Case {
        const char* text;
        int width;
        Lines lines;
    };
    const Case cases[] = {
        {"a\nb\r\nc\rd", 80, {"a", "b", "c", "d"}},
        {"a\n\nb", 80, {"a", "", "b"}},
        {"ends\n", 80, {"ends"}},
        {"", 80, {""}},
        {"one two three", 8, {"one two", "three"}},
        {"one two three", 3, {"one", "two", "thr", "ee"}},
        {"abcdefgh", 3, {"abc", "def", "gh"}},
        {"功能:点击屏幕", 6, {"功能:", "点击屏", "幕"}},
        {"功能", 1, {"功", "能"}}, // wider than the limit: one character a line, never split
        {"word    next", 6, {"word", "next"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LayoutTipText(c.text, c.width, Measure), c.lines);
    }
}

TEST(HoverTracking, ClearsOnlyBeyondTenPixelsFromWhereMovementBegan) {
    HoverState state;
    EXPECT_FALSE(HoverMoved(state, 100, 50, 7)); // starts tracking at (100, 50)
    EXPECT_EQ(state.position, 7);
    EXPECT_FALSE(HoverMoved(state, 110, 60, 8));
    EXPECT_FALSE(HoverMoved(state, 90, 40, 8));
    EXPECT_TRUE(HoverMoved(state, 111, 50, 9));
    EXPECT_TRUE(HoverMoved(state, 100, 39, 9));
    HoverTick(state); // after a rest the next movement anchors anew
    EXPECT_FALSE(HoverMoved(state, 140, 50, 12));
    EXPECT_EQ(state.anchorX, 140);
    EXPECT_TRUE(HoverMoved(state, 151, 50, 12));
}
