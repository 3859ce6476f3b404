#include "snaptools/screen_grab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>

namespace {

wxImage GrabWithScreenDc(int width, int height) {
    wxBitmap bitmap(width, height, 24);
    {
        wxScreenDC screen;
        wxMemoryDC dc(bitmap);
        dc.Blit(0, 0, width, height, &screen, 0, 0);
    }
    return bitmap.ConvertToImage();
}

// Bits of a channel mask: its shift and width.
void MaskShape(unsigned long mask, int* shift, int* bits) {
    *shift = 0;
    *bits = 0;
    if (!mask)
        return;
    while (!(mask & 1)) {
        mask >>= 1;
        ++*shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++*bits;
    }
}

unsigned char Channel(unsigned long pixel, int shift, int bits) {
    if (bits <= 0)
        return 0;
    unsigned long value = (pixel >> shift) & ((1ul << bits) - 1);
    return static_cast<unsigned char>(bits >= 8 ? value >> (bits - 8)
                                                : value * 255 / ((1ul << bits) - 1));
}

} // namespace

wxImage GrabScreen(int width, int height) {
    if (width <= 0 || height <= 0)
        return wxImage();
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return GrabWithScreenDc(width, height);
    Window root = DefaultRootWindow(display);
    XImage* shot = XGetImage(display, root, 0, 0, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!shot) {
        XCloseDisplay(display);
        return GrabWithScreenDc(width, height);
    }
    int rs, rb, gs, gb, bs, bb;
    MaskShape(shot->red_mask, &rs, &rb);
    MaskShape(shot->green_mask, &gs, &gb);
    MaskShape(shot->blue_mask, &bs, &bb);
    wxImage image(width, height, false);
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, rgb += 3) {
            unsigned long pixel = XGetPixel(shot, x, y);
            rgb[0] = Channel(pixel, rs, rb);
            rgb[1] = Channel(pixel, gs, gb);
            rgb[2] = Channel(pixel, bs, bb);
        }
    }
    XDestroyImage(shot);
    XCloseDisplay(display);
    return image;
}
