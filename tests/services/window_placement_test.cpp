#include "services/window_placement.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char* text;
    bool ok;
    PlacementRect rect;
};

} // namespace

TEST(WindowPlacement, ParsesOnlyFourIntegersWithAPositiveSize) {
    const ParseCase cases[] = {
        {"10,20,800,600", true, {10, 20, 800, 600}},
        {"-1200,-5,640,480", true, {-1200, -5, 640, 480}},
        {"10,20,0,600", false, {}},
        {"10,20,800,-1", false, {}},
        {"10,20,800", false, {}},
        {"10,20,800,600,1", false, {}},
        {"10, 20,800,600", false, {}},
        {"10,20,800,600x", false, {}},
        {"99999999999,0,10,10", false, {}},
        {"", false, {}},
    };
    for (const ParseCase& c : cases) {
        PlacementRect rect{1, 2, 3, 4};
        EXPECT_EQ(ParsePlacementRect(c.text, &rect), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(rect.x, c.rect.x) << c.text;
            EXPECT_EQ(rect.y, c.rect.y) << c.text;
            EXPECT_EQ(rect.width, c.rect.width) << c.text;
            EXPECT_EQ(rect.height, c.rect.height) << c.text;
            EXPECT_EQ(FormatPlacementRect(rect), c.text);
        }
    }
}

TEST(WindowPlacement, FitsOnlyWhollyInsideOneScreen) {
    const std::vector<PlacementRect> screens = {{0, 0, 1600, 1000}, {1600, 0, 1280, 1024}};
    struct Case {
        PlacementRect rect;
        bool fits;
    } cases[] = {
        {{0, 0, 1600, 1000}, true},         {{100, 50, 800, 600}, true},
        {{1700, 100, 1000, 900}, true},     // on the second screen
        {{1500, 100, 300, 300}, false},     // across the seam
        {{-10, 0, 800, 600}, false},        // left of every screen
        {{5000, 5000, 800, 600}, false},    // a screen that is gone
        {{0, 0, 1601, 1000}, false},        // larger than the screen
        {{2147483000, 0, 2000, 10}, false}, // no overflow at the edge of int
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlacementFitsScreens(c.rect, screens), c.fits) << FormatPlacementRect(c.rect);
    EXPECT_FALSE(PlacementFitsScreens({0, 0, 10, 10}, {}));
}

TEST(WindowPlacement, AFirstWindowIsCentredAndNoLargerThanTheWorkArea) {
    struct Case {
        PlacementRect area;
        int width, height;
        PlacementRect placed;
    } cases[] = {
        {{0, 0, 1600, 1000}, 1280, 860, {160, 70, 1280, 860}},
        {{0, 0, 1024, 768}, 1280, 860, {0, 0, 1024, 768}},        // a small screen
        {{0, 30, 1366, 738}, 1280, 860, {43, 30, 1280, 738}},     // a panel at the top
        {{1600, 0, 1280, 1024}, 800, 600, {1840, 212, 800, 600}}, // the second screen
    };
    for (const Case& c : cases) {
        PlacementRect placed = FirstPlacement(c.area, c.width, c.height);
        EXPECT_EQ(FormatPlacementRect(placed), FormatPlacementRect(c.placed))
            << FormatPlacementRect(c.area);
    }
}

TEST(WindowPlacement, OnlyAMaximisedSizeCoversTheWorkArea) {
    const PlacementRect area{0, 0, 1600, 1000};
    struct Case {
        PlacementRect rect;
        bool covers;
    } cases[] = {
        {{-1, -1, 1600, 1000}, true}, // maximised, the frame's border counted
        {{0, 19, 1600, 981}, true},   // maximised, without the title bar
        {{0, 0, 1602, 1006}, true},   // on the way there
        {{160, 70, 1280, 860}, false}, {{0, 0, 1600, 600}, false}, // as wide, not as high
        {{0, 0, 295, 50}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlacementCoversArea(c.rect, area), c.covers) << FormatPlacementRect(c.rect);
}
