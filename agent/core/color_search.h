#pragma once

// Colour search and compare on the stand-in's screen, as the device functions findColor,
// findMultiColor, cmpColor, cmpColorEx, getColorNum and findPic do it.
//
// Colours are 0x00BBGGRR values written "BBGGRR" (the screen tools' colour text), optionally with
// an offset "BBGGRR-OOOOOO". A pixel matches a colour when each of its channels differs from the
// colour's by at most the offset's byte of that channel plus the slack of the similarity:
// 255 * (1 - similarity) rounded half up, the similarity taken in 0..1 (1 is the exact colour;
// 0.9 allows 26 either way).

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "snaptools/core/bgr_pixels.h"
#include "snaptools/core/binarize.h"

// Inclusive bounds on the screen; empty when right < left or bottom < top.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
    bool Empty() const { return right < left || bottom < top; }
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// The range x1, y1, x2, y2 of a device function on a screen of this size: all four 0 is the
// whole screen; otherwise the corners in either order, cut to the screen.
ScreenRect SearchRange(long long x1, long long y1, long long x2, long long y2, int width,
                       int height);

int SimilaritySlack(double similarity);

// Whether the pixel (blue, green, red bytes) matches the colour.
bool ColorMatches(const uint8_t* pixel, const ColorItem& color, int slack);
// The index of the first colour the pixel matches, or -1.
int MatchingColor(const uint8_t* pixel, const std::vector<ColorItem>& colors, int slack);

// The order of a search: 0 from the top left to the bottom right (row by row), 1 from the centre
// outwards (in square rings, each from its top left clockwise), 2 from the bottom right to the
// top left, 3 from the bottom left to the top right, 4 from the top right to the bottom left.
constexpr int kSearchDirections = 5;

// Visits the points of the rectangle in the direction's order (an unknown direction counts as 0)
// until visit(x, y) returns true; true when it did.
template <typename Visit> bool ScanRect(const ScreenRect& rect, int direction, Visit&& visit);

struct ColorHit {
    int x = -1;
    int y = -1;
    int index = -1;
};

// findColor: the first point of the range that matches one of the colours.
ColorHit FindColor(const BgrView& screen, const ScreenRect& range,
                   const std::vector<ColorItem>& colors, int direction, int slack);

// getColorNum: how many points of the range match one of the colours.
long long CountColor(const BgrView& screen, const ScreenRect& range,
                     const std::vector<ColorItem>& colors, int slack);

// A point of cmpColorEx ("x|y|BBGGRR[-OOOOOO]") or, relative to the first point, of
// findMultiColor ("dx|dy|BBGGRR[-OOOOOO]").
struct ColorPoint {
    int x = 0;
    int y = 0;
    ColorItem color;
};

// cmpColorEx's points: items separated by ",", each "x|y|colour". False for any other form.
bool ParseColorPoints(const std::string& text, std::vector<ColorPoint>* points);
// findMultiColor's other points: "dx|dy|colour" triples, all separated by "|"; "" holds none.
bool ParseOffsetPoints(const std::string& text, std::vector<ColorPoint>* points);

// Whether every point (in screen coordinates) has its colour; a point off the screen has none.
bool ComparePoints(const BgrView& screen, const std::vector<ColorPoint>& points, int slack);

// findMultiColor: the first point of the range that matches one of the first colours and whose
// other points, at their offsets, match theirs.
ColorHit FindMultiColor(const BgrView& screen, const ScreenRect& range,
                        const std::vector<ColorItem>& first, const std::vector<ColorPoint>& others,
                        int direction, int slack);

// A picture to find: its pixels (alpha 0 is a pixel that does not count).
struct PictureHit {
    int x = -1;
    int y = -1;
    int index = -1;
};

// Work a picture search may do (pixels compared) before it gives up.
struct WorkBudget {
    uint64_t left = 0;
    bool Spend(uint64_t units) {
        if (units > left) {
            left = 0;
            return false;
        }
        left -= units;
        return true;
    }
};

// findPic and findPicEx: where a picture lies wholly inside the range with at least the share
// similarity of its counted pixels matching (each channel within delta's byte). findPic stops
// at the first place (pictures in their order, places in the direction's order); findPicEx
// gives every place, places of one picture not overlapping. False when the budget ran out.
bool FindPictures(const BgrView& screen, const ScreenRect& range,
                  const std::vector<BgrImage>& pictures, uint32_t delta, double similarity,
                  int direction, bool all, WorkBudget* budget, std::vector<PictureHit>* hits);

template <typename Visit> bool ScanRect(const ScreenRect& rect, int direction, Visit&& visit) {
    if (rect.Empty())
        return false;
    switch (direction) {
    case 1: {
        // Square rings around the centre, each clockwise from its top left corner.
        int cx = rect.left + (rect.Width() - 1) / 2;
        int cy = rect.top + (rect.Height() - 1) / 2;
        int reach = std::max(std::max(cx - rect.left, rect.right - cx),
                             std::max(cy - rect.top, rect.bottom - cy));
        auto inside = [&](int x, int y) {
            return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
        };
        if (visit(cx, cy))
            return true;
        for (int d = 1; d <= reach; ++d) {
            for (int x = cx - d; x <= cx + d; ++x) // top edge
                if (inside(x, cy - d) && visit(x, cy - d))
                    return true;
            for (int y = cy - d + 1; y <= cy + d; ++y) // right edge
                if (inside(cx + d, y) && visit(cx + d, y))
                    return true;
            for (int x = cx + d - 1; x >= cx - d; --x) // bottom edge
                if (inside(x, cy + d) && visit(x, cy + d))
                    return true;
            for (int y = cy + d - 1; y > cy - d; --y) // left edge
                if (inside(cx - d, y) && visit(cx - d, y))
                    return true;
        }
        return false;
    }
    case 2:
        for (int y = rect.bottom; y >= rect.top; --y)
            for (int x = rect.right; x >= rect.left; --x)
                if (visit(x, y))
                    return true;
        return false;
    case 3:
        for (int y = rect.bottom; y >= rect.top; --y)
            for (int x = rect.left; x <= rect.right; ++x)
                if (visit(x, y))
                    return true;
        return false;
    case 4:
        for (int y = rect.top; y <= rect.bottom; ++y)
            for (int x = rect.right; x >= rect.left; --x)
                if (visit(x, y))
                    return true;
        return false;
    default:
        for (int y = rect.top; y <= rect.bottom; ++y)
            for (int x = rect.left; x <= rect.right; ++x)
                if (visit(x, y))
                    return true;
        return false;
    }
}
