#include "agent/core/color_search.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "base/text_util.h"

namespace {

int Channel(uint32_t color, int channel) {
    return int((color >> (16 - 8 * channel)) & 0xFF); // channel 0 blue, 1 green, 2 red
}

const uint8_t* PixelAt(const BgrView& view, int x, int y) {
    return view.Row(y) + ptrdiff_t(x) * view.bytesPerPixel;
}

bool OnScreen(const BgrView& view, long long x, long long y) {
    return x >= 0 && y >= 0 && x < view.width && y < view.height;
}

// A decimal integer, blanks around it allowed; false for anything else.
bool ReadInt(const std::string& text, int* value) {
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    long parsed = std::strtol(start, &end, 10);
    if (end == start || errno == ERANGE || parsed < -(1L << 24) || parsed > (1L << 24))
        return false;
    while (*end == ' ')
        ++end;
    if (*end)
        return false;
    *value = int(parsed);
    return true;
}

// "BBGGRR" or "BBGGRR-OOOOOO".
bool ReadColor(const std::string& text, ColorItem* color) {
    std::vector<ColorItem> items = ParseColorText(text);
    if (items.size() != 1)
        return false;
    *color = items[0];
    return true;
}

// All pieces between separators, empty ones kept.
std::vector<std::string> Pieces(const std::string& text, char separator) {
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == separator)
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

bool ReadPoint(const std::string& x, const std::string& y, const std::string& color,
               ColorPoint* point) {
    return ReadInt(x, &point->x) && ReadInt(y, &point->y) && ReadColor(color, &point->color);
}

} // namespace

ScreenRect SearchRange(long long x1, long long y1, long long x2, long long y2, int width,
                       int height) {
    ScreenRect rect;
    if (x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0) {
        rect.right = width - 1;
        rect.bottom = height - 1;
        return rect;
    }
    auto clamp = [](long long v, int limit) {
        return int(std::max(0LL, std::min(v, limit - 1LL)));
    };
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    if (x2 < 0 || y2 < 0 || x1 >= width || y1 >= height)
        return ScreenRect{}; // wholly off the screen
    rect.left = clamp(x1, width);
    rect.top = clamp(y1, height);
    rect.right = clamp(x2, width);
    rect.bottom = clamp(y2, height);
    return rect;
}

int SimilaritySlack(double similarity) {
    if (!(similarity >= 0)) // NaN too
        similarity = 0;
    if (similarity > 1)
        similarity = 1;
    // Halves round up, also where 1 - similarity is a hair below its decimal value (0.9).
    return int(std::floor(255 * (1 - similarity) + 0.5 + 1e-9));
}

bool ColorMatches(const uint8_t* pixel, const ColorItem& color, int slack) {
    for (int c = 0; c < 3; ++c) {
        if (std::abs(int(pixel[c]) - Channel(color.color, c)) > Channel(color.offset, c) + slack)
            return false;
    }
    return true;
}

int MatchingColor(const uint8_t* pixel, const std::vector<ColorItem>& colors, int slack) {
    for (size_t i = 0; i < colors.size(); ++i)
        if (ColorMatches(pixel, colors[i], slack))
            return int(i);
    return -1;
}

ColorHit FindColor(const BgrView& screen, const ScreenRect& range,
                   const std::vector<ColorItem>& colors, int direction, int slack) {
    ColorHit hit;
    ScanRect(range, direction, [&](int x, int y) {
        int index = MatchingColor(PixelAt(screen, x, y), colors, slack);
        if (index < 0)
            return false;
        hit = ColorHit{x, y, index};
        return true;
    });
    return hit;
}

long long CountColor(const BgrView& screen, const ScreenRect& range,
                     const std::vector<ColorItem>& colors, int slack) {
    long long count = 0;
    ScanRect(range, 0, [&](int x, int y) {
        count += MatchingColor(PixelAt(screen, x, y), colors, slack) >= 0;
        return false;
    });
    return count;
}

bool ParseColorPoints(const std::string& text, std::vector<ColorPoint>* points) {
    points->clear();
    for (const std::string& item : Pieces(text, ',')) {
        std::vector<std::string> parts = Pieces(item, '|');
        ColorPoint point;
        if (parts.size() != 3 || !ReadPoint(parts[0], parts[1], parts[2], &point))
            return false;
        points->push_back(point);
    }
    return true;
}

bool ParseOffsetPoints(const std::string& text, std::vector<ColorPoint>* points) {
    points->clear();
    if (text.empty())
        return true;
    std::vector<std::string> parts = Pieces(text, '|');
    if (parts.size() % 3 != 0)
        return false;
    for (size_t i = 0; i < parts.size(); i += 3) {
        ColorPoint point;
        if (!ReadPoint(parts[i], parts[i + 1], parts[i + 2], &point))
            return false;
        points->push_back(point);
    }
    return true;
}

bool ComparePoints(const BgrView& screen, const std::vector<ColorPoint>& points, int slack) {
    for (const ColorPoint& point : points) {
        if (!OnScreen(screen, point.x, point.y) ||
            !ColorMatches(PixelAt(screen, point.x, point.y), point.color, slack))
            return false;
    }
    return true;
}

ColorHit FindMultiColor(const BgrView& screen, const ScreenRect& range,
                        const std::vector<ColorItem>& first, const std::vector<ColorPoint>& others,
                        int direction, int slack) {
    ColorHit hit;
    ScanRect(range, direction, [&](int x, int y) {
        if (MatchingColor(PixelAt(screen, x, y), first, slack) < 0)
            return false;
        for (const ColorPoint& other : others) {
            long long ox = (long long)x + other.x, oy = (long long)y + other.y;
            if (!OnScreen(screen, ox, oy) ||
                !ColorMatches(PixelAt(screen, int(ox), int(oy)), other.color, slack))
                return false;
        }
        hit = ColorHit{x, y, 0};
        return true;
    });
    return hit;
}

namespace {

// Whether the picture lies at (x, y) with at most allowedMisses of its counted pixels off.
bool PictureAt(const BgrView& screen, int x, int y, const BgrImage& picture, uint32_t delta,
               long long allowedMisses, uint64_t* work) {
    long long misses = 0;
    const ColorItem tolerance{0, delta};
    for (int py = 0; py < picture.height; ++py) {
        const uint8_t* p = picture.bits.data() + picture.Stride() * py;
        const uint8_t* s = PixelAt(screen, x, y + py);
        for (int px = 0; px < picture.width; ++px, p += 4, s += screen.bytesPerPixel) {
            if (p[3] == 0)
                continue;
            ++*work;
            ColorItem color{uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16,
                            tolerance.offset};
            if (!ColorMatches(s, color, 0) && ++misses > allowedMisses)
                return false;
        }
    }
    return true;
}

bool Overlaps(const std::vector<PictureHit>& hits, int index, int x, int y, int w, int h,
              const std::vector<BgrImage>& pictures) {
    for (const PictureHit& hit : hits) {
        if (hit.index != index)
            continue;
        const BgrImage& p = pictures[size_t(hit.index)];
        if (x < hit.x + p.width && hit.x < x + w && y < hit.y + p.height && hit.y < y + h)
            return true;
    }
    return false;
}

} // namespace

bool FindPictures(const BgrView& screen, const ScreenRect& range,
                  const std::vector<BgrImage>& pictures, uint32_t delta, double similarity,
                  int direction, bool all, WorkBudget* budget, std::vector<PictureHit>* hits) {
    hits->clear();
    if (!(similarity >= 0))
        similarity = 0;
    similarity = std::min(similarity, 1.0);
    for (size_t index = 0; index < pictures.size(); ++index) {
        const BgrImage& picture = pictures[index];
        if (picture.bytesPerPixel != 4 || range.Empty() || picture.width > range.Width() ||
            picture.height > range.Height())
            continue;
        long long counted = 0;
        for (size_t i = 3; i < picture.bits.size(); i += 4)
            counted += picture.bits[i] != 0;
        long long allowed = (long long)std::floor((1 - similarity) * double(counted) + 1e-9);
        // Places where the picture's top left may lie.
        ScreenRect places{range.left, range.top, range.right - picture.width + 1,
                          range.bottom - picture.height + 1};
        bool outOfWork = false;
        bool found = ScanRect(places, direction, [&](int x, int y) {
            uint64_t work = 1;
            if (all && Overlaps(*hits, int(index), x, y, picture.width, picture.height, pictures))
                work += hits->size();
            else if (PictureAt(screen, x, y, picture, delta, allowed, &work))
                hits->push_back(PictureHit{x, y, int(index)});
            if (!budget->Spend(work)) {
                outOfWork = true;
                return true;
            }
            return !all && !hits->empty();
        });
        if (outOfWork)
            return false;
        if (found && !all)
            return true;
    }
    return true;
}
