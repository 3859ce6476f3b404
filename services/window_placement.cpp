#include "services/window_placement.h"

#include <charconv>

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
