#pragma once

// The glyph cutter the way the tool has always cut: a recursive fill, with a glyph mask of the
// whole picture cleared for every glyph. The tests check the cutter against it, and the benchmark
// times the cutter against it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "snaptools/core/glyph_code.h"

// The fill exactly as the tool has always cut glyphs, recursively and with a glyph mask of the
// whole picture per glyph: the reference the cutter must agree with.
inline std::vector<GlyphCode> ReferenceExtract(std::vector<uint8_t> mask, int width, int height,
                                               int rowGap, int colGap) {
    if (rowGap < 0 && colGap < 0)
        rowGap = colGap = kSingleGlyphGap;
    rowGap = std::max(rowGap, 1);
    colGap = std::max(colGap, 1);
    std::vector<uint8_t> glyph;
    GlyphBox box;
    auto at = [&](int x, int y) -> uint8_t& {
        return mask[static_cast<std::size_t>(y) * width + x];
    };
    std::function<void(int, int, int, int)> grow = [&](int x, int y, int h, int v) {
        for (;;) {
            if (at(x, y) == 1) {
                glyph[static_cast<std::size_t>(y) * width + x] = 1;
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
                h = colGap;
                v = rowGap;
            }
            at(x, y) = 2;
            if (h >= 0) {
                if (x + 1 < width && at(x + 1, y) != 2)
                    grow(x + 1, y, at(x + 1, y) == 0 ? h - 1 : h, v);
                if (x > 0 && at(x - 1, y) != 2)
                    grow(x - 1, y, at(x - 1, y) == 0 ? h - 1 : h, v);
            }
            if (v < 0)
                return;
            if (y + 1 < height && at(x, y + 1) != 2)
                grow(x, y + 1, h, at(x, y + 1) == 0 ? v - 1 : v);
            if (y == 0)
                return;
            if (at(x, y - 1) == 0)
                --v;
            if (at(x, y - 1) == 2)
                return;
            --y;
        }
    };
    std::vector<GlyphCode> codes;
    std::set<GlyphCode> seen;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (at(x, y) != 1)
                continue;
            glyph.assign(mask.size(), 0);
            box = GlyphBox{x, y, x, y};
            grow(x, y, colGap, rowGap);
            GlyphCode code = EncodeGlyph(box, glyph.data(), width);
            if (seen.insert(code).second)
                codes.push_back(code);
        }
    }
    return codes;
}
