#pragma once

// What a tip looks like on the screen: its label's pixels read back from the display.

#include <algorithm>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/window.h>

namespace tip_pixels {

inline int Luminance(const unsigned char* rgb) {
    return (299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2]) / 1000;
}

// True when the window shows dark text on a light ground, as every tip must in every theme:
// the corner (padding, no text) is light and some pixel is dark.
inline bool ShowsDarkTextOnLight(wxWindow* window) {
    if (!window || !window->IsShownOnScreen())
        return false;
    const wxRect rect = window->GetScreenRect();
    if (rect.width < 4 || rect.height < 4)
        return false;
    wxScreenDC screen;
    wxBitmap bitmap(rect.width, rect.height, 24);
    {
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    const wxImage image = bitmap.ConvertToImage();
    const unsigned char* data = image.GetData();
    const int background = Luminance(data + 3 * (image.GetWidth() + 1));
    int darkest = 255;
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i)
        darkest = std::min(darkest, Luminance(data + 3 * i));
    return background > 200 && darkest < 100;
}

} // namespace tip_pixels
