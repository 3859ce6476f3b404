#include "services/window_placement.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

std::string FormatPlacementRect(const PlacementRect& rect) {
    return std::to_string(rect.x) + "," + std::to_string(rect.y) + "," +
           std::to_string(rect.width) + "," + std::to_string(rect.height);
}

bool ParsePlacementRect(std::string_view text, PlacementRect* rect) {
    int values[4];
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (at == end || *at != ',')
                return false;
            ++at;
        }
        auto result = std::from_chars(at, end, values[i]);
        if (result.ec != std::errc())
            return false;
        at = result.ptr;
    }
    if (at != end || values[2] <= 0 || values[3] <= 0)
        return false;
    *rect = PlacementRect{values[0], values[1], values[2], values[3]};
    return true;
}

bool PlacementFitsScreens(const PlacementRect& rect, const std::vector<PlacementRect>& screens) {
    for (const PlacementRect& screen : screens) {
        // In 64 bits: stored numbers may be anything an int holds.
        const long long right = static_cast<long long>(rect.x) + rect.width;
        const long long bottom = static_cast<long long>(rect.y) + rect.height;
        if (rect.x >= screen.x && rect.y >= screen.y &&
            right <= static_cast<long long>(screen.x) + screen.width &&
            bottom <= static_cast<long long>(screen.y) + screen.height)
            return true;
    }
    return false;
}

namespace {

// A window manager's frame and a maximised window's own border: the outer size may lack this
// much of the work area.
constexpr int kMaximizedSlack = 48;
// What a window manager's frame adds to a window's outer size, at most.
constexpr int kFrameSlack = 16;

} // namespace

bool PlacementCoversArea(const PlacementRect& rect, const PlacementRect& area) {
    return rect.width >= area.width - kMaximizedSlack &&
           rect.height >= area.height - kMaximizedSlack;
}

PlacementRect FirstPlacement(const PlacementRect& area, int width, int height) {
    PlacementRect rect;
    rect.width = std::max(1, std::min(width, area.width));
    rect.height = std::max(1, std::min(height, area.height));
    rect.x = area.x + (area.width - rect.width) / 2;
    rect.y = area.y + (area.height - rect.height) / 2;
    return rect;
}

bool PlacementNearlyEqual(const PlacementRect& a, const PlacementRect& b) {
    auto near = [](int u, int v) { return std::abs(static_cast<long long>(u) - v) <= kFrameSlack; };
    return near(a.x, b.x) && near(a.y, b.y) && near(a.width, b.width) && near(a.height, b.height);
}
