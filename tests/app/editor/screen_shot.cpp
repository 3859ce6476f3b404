#include "screen_shot.h"

#include <memory>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// A wxScreenDC cannot be used here: on GTK 3 it draws from the root window's cairo surface,
// which GDK keeps for the whole program, and cairo serves later reads of that surface from an
// image copy it took at an earlier read. Nothing tells cairo that other windows drew on the
// root since, so on a loaded display a tip painted after the first read stays invisible to
// every later one (the copy shows the editor's white where the tip is). The X server's own
// pixels have no such copy.

namespace screen_shot {

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// A connection of its own, kept for the program: the tests read the screen in polling loops.
Display* Connection() {
    static std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    return display.get();
}

// The 8-bit value of the channel under the mask.
unsigned char Channel(unsigned long pixel, unsigned long mask) {
    if (!mask)
        return 0;
    int shift = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    const unsigned long value = (pixel >> shift) & mask;
    return static_cast<unsigned char>(value * 255 / mask);
}

} // namespace

wxImage Grab(const wxRect& rect) {
    Display* display = Connection();
    if (!display || rect.IsEmpty())
        return wxImage();
    const int screen = DefaultScreen(display);
    // XGetImage fails on a rectangle that leaves the root window: read only the part inside.
    const wxRect inside =
        rect.Intersect(wxRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)));
    wxImage image(rect.width, rect.height, true);
    if (inside.IsEmpty())
        return image;
    XImage* shot = XGetImage(display, RootWindow(display, screen), inside.x, inside.y,
                             static_cast<unsigned>(inside.width),
                             static_cast<unsigned>(inside.height), AllPlanes, ZPixmap);
    if (!shot)
        return wxImage();
    for (int y = 0; y < inside.height; ++y) {
        for (int x = 0; x < inside.width; ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            image.SetRGB(inside.x - rect.x + x, inside.y - rect.y + y,
                         Channel(pixel, shot->red_mask), Channel(pixel, shot->green_mask),
                         Channel(pixel, shot->blue_mask));
        }
    }
    XDestroyImage(shot);
    return image;
}

} // namespace screen_shot
