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

// True for a rectangle about as large as the work area, or larger: what a maximised window
// fills, not a size the user gave.
bool PlacementCoversArea(const PlacementRect& rect, const PlacementRect& area);

// The first placement of a window that would like `width` by `height`: no larger than the work
// area and centred in it.
PlacementRect FirstPlacement(const PlacementRect& area, int width, int height);

// True when two rectangles differ by no more than a window manager's frame adds.
bool PlacementNearlyEqual(const PlacementRect& a, const PlacementRect& b);
