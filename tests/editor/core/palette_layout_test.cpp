#include <gtest/gtest.h>

#include <vector>

#include "editor/core/palette_layout.h"

TEST(PaletteLayoutTest, ScrollSizes) {
    struct Case {
        int height, rows, position;
        PaletteScroll want;
    } cases[] = {
        {200, 12, 0, {11, 12, 0}}, // 200 / 20 + 1 page rows
        {200, 5, 3, {0, 0, 0}},    // all fit: nothing to scroll, position back to 0
        {100, 12, 4, {6, 12, 4}},
        {100, 12, 40, {6, 12, 12}}, // the position stays within the total
        {0, 3, 0, {1, 3, 0}},
    };
    for (const Case& c : cases) {
        PaletteScroll got = ComputePaletteScroll(c.height, c.rows, c.position);
        EXPECT_EQ(got.pageRows, c.want.pageRows) << c.height << "/" << c.rows;
        EXPECT_EQ(got.totalRows, c.want.totalRows) << c.height << "/" << c.rows;
        EXPECT_EQ(got.position, c.want.position) << c.height << "/" << c.rows;
    }
}

TEST(PaletteLayoutTest, ScrollTargetsAreClampedToTheLastPage) {
    PaletteScroll scroll{6, 12, 4}; // last position 12 - 6 + 1 = 7
    using A = PaletteScrollAction;
    struct Case {
        A action;
        int thumb;
        int want;
    } cases[] = {
        {A::kLineUp, 0, 3},   {A::kLineDown, 0, 5}, {A::kPageUp, 0, 0},
        {A::kPageDown, 0, 7}, {A::kThumb, 2, 2},    {A::kThumb, 99, 7},
        {A::kThumb, -3, 0},   {A::kTop, 0, 0},      {A::kBottom, 0, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaletteScrollTarget(scroll, c.action, c.thumb), c.want)
            << static_cast<int>(c.action);
    // Everything fitting: no request moves the list.
    PaletteScroll fits = ComputePaletteScroll(400, 5, 0);
    for (A action : {A::kLineDown, A::kPageDown, A::kBottom})
        EXPECT_EQ(PaletteScrollTarget(fits, action, 3), 0);
    EXPECT_EQ(PaletteScrollTarget(fits, A::kThumb, 3), 0);
}

TEST(PaletteLayoutTest, RowsStackFromTheScrollPositionAndHiddenRowsTakeNoSpace) {
    std::vector<PaletteRow> rows = {
        {true, true}, {false, true},  {false, true}, // an expanded group
        {true, true}, {false, false},                // a collapsed group
        {true, true},
    };
    PaletteRect list{0, 0, 200, 100};
    std::vector<PaletteRect> got = LayoutPaletteRows(rows, list, 0);
    ASSERT_EQ(got.size(), rows.size());
    int ys[] = {0, 16, 36, 56, -1, 72};
    int hs[] = {16, 20, 20, 16, 0, 16};
    for (size_t i = 0; i < got.size(); ++i) {
        if (hs[i] == 0) {
            EXPECT_TRUE(got[i].IsEmpty()) << i;
            continue;
        }
        EXPECT_EQ(got[i].x, 3) << i;
        EXPECT_EQ(got[i].width, 194) << i;
        EXPECT_EQ(got[i].y, ys[i]) << i;
        EXPECT_EQ(got[i].height, hs[i]) << i;
    }
    // Scrolling moves every row up by 20 pixels a row, groups included.
    std::vector<PaletteRect> scrolled = LayoutPaletteRows(rows, list, 2);
    EXPECT_EQ(scrolled[0].y, -40);
    EXPECT_EQ(scrolled[5].y, 32);
    EXPECT_FALSE(scrolled[4].Contains(10, 60));
}
