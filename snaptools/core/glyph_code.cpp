#include "snaptools/core/glyph_code.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <set>

#include "snaptools/core/dict_line.h"

GlyphCode EncodeGlyph(const GlyphBox& box, const uint8_t* mask, int rowLength) {
    if (box.IsEmpty())
        return GlyphCode();
    static const char kHex[] = "0123456789abcdef";
    GlyphCode code;
    int width = box.right - box.left + 1;
    long long dots = static_cast<long long>(width) * (box.bottom - box.top + 1);
    code.reserve(static_cast<size_t>((dots + 7) / 8 * 2 + 24));
    long long count = 0;
    unsigned byte = 0;
    int bit = 0;
    for (int y = box.top; y <= box.bottom; ++y) {
        const uint8_t* row = mask + static_cast<ptrdiff_t>(y) * rowLength;
        for (int x = box.left; x <= box.right; ++x) {
            if (row[x]) {
                byte |= 1u << bit;
                ++count;
            }
            if (++bit == 8) {
                code += kHex[byte >> 4];
                code += kHex[byte & 15];
                byte = 0;
                bit = 0;
            }
        }
    }
    if (bit) {
        code += kHex[byte >> 4];
        code += kHex[byte & 15];
    }
    char tail[64];
    std::snprintf(tail, sizeof tail, "$1$0.0.%lld$%d", count, width);
    return code + tail;
}

namespace {

constexpr uint8_t kBackground = 0;
constexpr uint8_t kGlyph = 1;
constexpr uint8_t kVisited = 2;

// The gap-tolerant fill from one glyph pixel. Every glyph pixel reached restores both budgets;
// each background pixel crossed spends one of the budget of its direction. Each frame stands for
// one pixel's step: right, left, below, then up the column in place. The frames live on the heap
// so a large picture cannot exhaust the thread's stack.
class GlyphGrower {
public:
    GlyphGrower(std::vector<uint8_t>& mask, int width, int height, int colGap, int rowGap)
        : m_mask(mask), m_width(width), m_height(height), m_fullH(colGap), m_fullV(rowGap) {}

    // Fills from (x, y) and leaves the glyph's pixels in m_pixels and its bounds in m_box.
    void Grow(int x, int y) {
        m_pixels.clear();
        m_box = GlyphBox{x, y, x, y};
        m_frames.push_back(Frame{x, y, m_fullH, m_fullV, kEnter});
        while (!m_frames.empty())
            Step();
    }

    const std::vector<std::pair<int, int>>& Pixels() const { return m_pixels; }
    const GlyphBox& Box() const { return m_box; }

private:
    enum Stage : uint8_t { kEnter, kAfterRight, kAfterLeft, kAfterBelow };
    struct Frame {
        int x, y, h, v;
        Stage stage;
    };

    uint8_t& At(int x, int y) { return m_mask[static_cast<size_t>(y) * m_width + x]; }

    void Push(int x, int y, int h, int v) { m_frames.push_back(Frame{x, y, h, v, kEnter}); }

    // Pushes the horizontal neighbour at x when it exists and is unvisited.
    bool VisitSide(int x, int y, int h, int v) {
        if (x < 0 || x >= m_width || At(x, y) == kVisited)
            return false;
        Push(x, y, At(x, y) == kBackground ? h - 1 : h, v);
        return true;
    }

    void Step() {
        Frame& f = m_frames.back();
        switch (f.stage) {
        case kEnter:
            if (At(f.x, f.y) == kGlyph) {
                Join(f.x, f.y);
                f.h = m_fullH;
                f.v = m_fullV;
            }
            At(f.x, f.y) = kVisited;
            f.stage = kAfterRight;
            if (f.h >= 0 && VisitSide(f.x + 1, f.y, f.h, f.v))
                return;
            [[fallthrough]];
        case kAfterRight: {
            Frame& g = m_frames.back();
            g.stage = kAfterLeft;
            if (g.h >= 0 && VisitSide(g.x - 1, g.y, g.h, g.v))
                return;
        }
            [[fallthrough]];
        case kAfterLeft: {
            Frame& g = m_frames.back();
            g.stage = kAfterBelow;
            if (g.v < 0) {
                m_frames.pop_back();
                return;
            }
            int below = g.y + 1;
            if (below < m_height && At(g.x, below) != kVisited) {
                Push(g.x, below, g.h, At(g.x, below) == kBackground ? g.v - 1 : g.v);
                return;
            }
        }
            [[fallthrough]];
        case kAfterBelow: {
            Frame& g = m_frames.back();
            if (g.y == 0) {
                m_frames.pop_back();
                return;
            }
            uint8_t above = At(g.x, g.y - 1);
            if (above == kBackground)
                --g.v;
            if (above == kVisited) {
                m_frames.pop_back();
                return;
            }
            --g.y; // the step continues on the pixel above with the same frame
            g.stage = kEnter;
            return;
        }
        }
    }

    void Join(int x, int y) {
        m_pixels.emplace_back(x, y);
        m_box.left = std::min(m_box.left, x);
        m_box.right = std::max(m_box.right, x);
        m_box.top = std::min(m_box.top, y);
        m_box.bottom = std::max(m_box.bottom, y);
    }

    std::vector<uint8_t>& m_mask;
    int m_width, m_height;
    int m_fullH, m_fullV;
    std::vector<Frame> m_frames;
    std::vector<std::pair<int, int>> m_pixels;
    GlyphBox m_box;
};

GlyphCode EncodeGrown(const GlyphGrower& grower, std::vector<uint8_t>* scratch) {
    const GlyphBox& box = grower.Box();
    int w = box.right - box.left + 1;
    int h = box.bottom - box.top + 1;
    scratch->assign(static_cast<size_t>(w) * h, 0);
    for (const auto& [x, y] : grower.Pixels())
        (*scratch)[static_cast<size_t>(y - box.top) * w + (x - box.left)] = 1;
    return EncodeGlyph(GlyphBox{0, 0, w - 1, h - 1}, scratch->data(), w);
}

} // namespace

int ExtractGlyphsFromMask(std::vector<uint8_t>& mask, int width, int height, int rowGap, int colGap,
                          std::vector<GlyphCode>* codes) {
    if (width <= 0 || height <= 0 || mask.size() != static_cast<size_t>(width) * height)
        return -1;
    if (rowGap < 0 && colGap < 0) {
        rowGap = colGap = kSingleGlyphGap;
    } else {
        rowGap = std::max(rowGap, 1);
        colGap = std::max(colGap, 1);
    }
    try {
        std::set<GlyphCode> seen;
        GlyphGrower grower(mask, width, height, colGap, rowGap);
        std::vector<uint8_t> scratch;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (mask[static_cast<size_t>(y) * width + x] != kGlyph)
                    continue;
                grower.Grow(x, y);
                GlyphCode code = EncodeGrown(grower, &scratch);
                if (!code.empty() && seen.insert(code).second)
                    codes->push_back(std::move(code));
            }
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return static_cast<int>(codes->size());
}

int ExtractGlyphs(const BgrView& shown, int rowGap, int colGap, std::vector<GlyphCode>* codes) {
    if (!shown.IsValid())
        return -1;
    std::vector<uint8_t> mask;
    try {
        mask.resize(static_cast<size_t>(shown.width) * shown.height);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    for (int y = 0; y < shown.height; ++y) {
        const uint8_t* p = shown.Row(y);
        uint8_t* m = mask.data() + static_cast<size_t>(y) * shown.width;
        for (int x = 0; x < shown.width; ++x, p += shown.bytesPerPixel)
            m[x] = (p[0] == 255 && p[1] == 255 && p[2] == 255) ? kGlyph : kBackground;
    }
    return ExtractGlyphsFromMask(mask, shown.width, shown.height, rowGap, colGap, codes);
}

namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0; // upper-case letters too: codes are written in lower case
}

} // namespace

bool DecodeGlyph(const std::string& line, GlyphMatrix* out) {
    DictLineFields fields;
    if (!ParseDictLineFields(line, &fields))
        return false;
    long long width = fields.width;
    long long count = fields.setDots;
    size_t totalDots = fields.hex.size() / 2 * 8;
    if (width <= 0 || width > kMaxGlyphWidth || count <= 0 || totalDots > kMaxGlyphDots)
        return false;
    std::vector<uint8_t> dots(totalDots, 0);
    long long seen = 0;
    size_t end = 0; // one past the dot at which the count is reached
    for (size_t i = 0; i < totalDots && !end; ++i) {
        int byte =
            HexDigitValue(fields.hex[i / 8 * 2]) * 16 + HexDigitValue(fields.hex[i / 8 * 2 + 1]);
        if (byte >> (i % 8) & 1) {
            dots[i] = 1;
            if (++seen == count)
                end = i + 1;
        }
    }
    if (!end)
        return false;
    long long height = static_cast<long long>(end - 1) / width + 1;
    // The last row may reach past the hex text when the width does not fit it; those dots are 0.
    dots.resize(static_cast<size_t>(width * height), 0);
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    out->dots = std::move(dots);
    return true;
}

bool GlyphToPixels(const GlyphMatrix& glyph, BgrImage* out) {
    if (glyph.width <= 0 || glyph.height <= 0 ||
        glyph.dots.size() != static_cast<size_t>(glyph.width) * glyph.height)
        return false;
    long long w = static_cast<long long>(glyph.width) * kGlyphDotPixels;
    long long h = static_cast<long long>(glyph.height) * kGlyphDotPixels;
    if (w > (1 << 15) || h > (1 << 15) || !out->Create(static_cast<int>(w), static_cast<int>(h), 4))
        return false;
    size_t stride = out->Stride();
    for (int y = 0; y < glyph.height; ++y) {
        for (int x = 0; x < glyph.width; ++x) {
            if (!glyph.dots[static_cast<size_t>(y) * glyph.width + x])
                continue;
            for (int dy = 0; dy < kGlyphDotPixels; ++dy) {
                uint8_t* p = out->bits.data() + (y * kGlyphDotPixels + dy) * stride +
                             static_cast<size_t>(x) * kGlyphDotPixels * 4;
                std::fill(p, p + kGlyphDotPixels * 4, 255);
            }
        }
    }
    return true;
}

bool DictLineToPixels(const std::string& line, BgrImage* out) {
    GlyphMatrix glyph;
    return DecodeGlyph(line, &glyph) && GlyphToPixels(glyph, out);
}
