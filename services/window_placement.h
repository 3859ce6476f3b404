#pragma once

// The main window's placement as the profile keeps it: the normal (not maximised) rectangle as
// "x,y,width,height" and whether the window was maximised.

#include <string>
#include <string_view>
#include <vector>

struct PlacementRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

std::string FormatPlacementRect(const PlacementRect& rect);
// False for anything but four comma-separated integers with a positive size.
bool ParsePlacementRect(std::string_view text, PlacementRect* rect);

// True when one of the screens holds the whole rectangle: a placement saved on a screen that is
// gone, or larger than any screen now, must not come back.
bool PlacementFitsScreens(const PlacementRect& rect, const std::vector<PlacementRect>& screens);
