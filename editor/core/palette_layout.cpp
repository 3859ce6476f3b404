#include "editor/core/palette_layout.h"

#include <algorithm>

PaletteScroll ComputePaletteScroll(int listHeight, int rows, int position) {
    PaletteScroll scroll;
    scroll.pageRows = std::max(listHeight, 0) / kPaletteItemRowHeight + 1;
    scroll.totalRows = rows;
    if (scroll.totalRows < scroll.pageRows)
        scroll.pageRows = scroll.totalRows = 0;
    scroll.position = std::clamp(position, 0, scroll.totalRows);
    return scroll;
}

int PaletteScrollTarget(const PaletteScroll& scroll, PaletteScrollAction action, int thumb) {
    int target = scroll.position;
    switch (action) {
    case PaletteScrollAction::kLineUp:
        target -= 1;
        break;
    case PaletteScrollAction::kLineDown:
        target += 1;
        break;
    case PaletteScrollAction::kPageUp:
        target -= scroll.pageRows;
        break;
    case PaletteScrollAction::kPageDown:
        target += scroll.pageRows;
        break;
    case PaletteScrollAction::kThumb:
        target = thumb;
        break;
    case PaletteScrollAction::kTop:
        target = 0;
        break;
    case PaletteScrollAction::kBottom:
        target = scroll.totalRows;
        break;
    }
    // All rows fitting leaves nothing to scroll to.
    int last = scroll.totalRows > 0 ? scroll.totalRows - scroll.pageRows + 1 : 0;
    return std::clamp(target, 0, std::max(last, 0));
}

std::vector<PaletteRect> LayoutPaletteRows(const std::vector<PaletteRow>& rows,
                                           const PaletteRect& list, int scrollPosition) {
    std::vector<PaletteRect> rects;
    rects.reserve(rows.size());
    int y = list.y - scrollPosition * kPaletteItemRowHeight;
    for (const PaletteRow& row : rows) {
        if (!row.shown) {
            rects.push_back(PaletteRect{});
            continue;
        }
        int height = row.group ? kPaletteGroupRowHeight : kPaletteItemRowHeight;
        rects.push_back(PaletteRect{list.x + 3, y, list.width - 6, height});
        y += height;
    }
    return rects;
}
