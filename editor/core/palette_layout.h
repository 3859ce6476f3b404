#pragma once

// Geometry of the palette control: its rows and its scrolling, counted in rows.

#include <vector>

inline constexpr int kPaletteGroupRowHeight = 16;
inline constexpr int kPaletteItemRowHeight = 20;

struct PaletteRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool IsEmpty() const { return width <= 0 || height <= 0; }
    bool Contains(int px, int py) const {
        return !IsEmpty() && px >= x && px < x + width && py >= y && py < y + height;
    }
};

struct PaletteScroll {
    int pageRows = 0;
    int totalRows = 0;
    int position = 0;
};

// Scroll sizes for a list of the given height holding `rows` rows: when they all fit there is
// nothing to scroll (both sizes 0); the position is kept within the total.
PaletteScroll ComputePaletteScroll(int listHeight, int rows, int position);

// Scroll requests, as the window's scroll bar reports them.
enum class PaletteScrollAction { kLineUp, kLineDown, kPageUp, kPageDown, kThumb, kTop, kBottom };
// The new position: clamped to 0 .. total - page + 1, and 0 when nothing scrolls.
int PaletteScrollTarget(const PaletteScroll& scroll, PaletteScrollAction action, int thumb = 0);

// One row to lay out: a group or an item, and whether it is shown (visible, and for an item
// its group expanded).
struct PaletteRow {
    bool group = false;
    bool shown = true;
};
// The rows' rectangles within the list rectangle, from the scroll position on; hidden rows get
// an empty rectangle.
std::vector<PaletteRect> LayoutPaletteRows(const std::vector<PaletteRow>& rows,
                                           const PaletteRect& list, int scrollPosition);
