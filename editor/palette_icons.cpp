#include "editor/palette_icons.h"

#include <wx/dcmemory.h>
#include <wx/image.h>

namespace {

// Drawn rather than loaded: the glyphs only need to tell the element kinds apart.
void DrawGlyph(wxDC& dc, int iconId) {
    const wxColour ink(0x31, 0x6A, 0xC5);
    const wxColour fill(0xE8, 0xF0, 0xFC);
    dc.SetPen(wxPen(ink));
    dc.SetBrush(wxBrush(fill));
    switch (iconId) {
    case 376: // button
        dc.DrawRoundedRectangle(1, 4, 14, 8, 2);
        dc.DrawLine(4, 8, 12, 8);
        break;
    case 320: // label
        dc.DrawLine(3, 3, 13, 3);
        dc.DrawLine(8, 3, 8, 13);
        break;
    case 323: // edit box
        dc.DrawRectangle(1, 4, 14, 8);
        dc.DrawLine(4, 6, 4, 10);
        break;
    case 321: { // drop-down
        dc.DrawRectangle(1, 4, 14, 8);
        wxPoint arrow[] = {{9, 7}, {13, 7}, {11, 9}};
        dc.SetBrush(wxBrush(ink));
        dc.DrawPolygon(3, arrow);
        break;
    }
    case 322: // check and radio groups
        dc.DrawRectangle(2, 2, 12, 12);
        dc.DrawLine(4, 8, 7, 11);
        dc.DrawLine(7, 11, 12, 4);
        break;
    case 355: // window
        dc.DrawRectangle(1, 2, 14, 12);
        dc.SetBrush(wxBrush(ink));
        dc.DrawRectangle(1, 2, 14, 3);
        break;
    case 352: // tab page
        dc.DrawRectangle(1, 5, 14, 9);
        dc.DrawRectangle(2, 2, 6, 4);
        break;
    case 324: // horizontal layout
        for (int x = 1; x < 16; x += 5)
            dc.DrawRectangle(x, 3, 4, 10);
        break;
    case 325: // vertical layout
        for (int y = 1; y < 16; y += 5)
            dc.DrawRectangle(3, y, 10, 4);
        break;
    default:
        dc.DrawRectangle(2, 2, 12, 12);
    }
}

} // namespace

wxBitmap PaletteIcon(int iconId) {
    wxBitmap bitmap(16, 16, 32);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        DrawGlyph(dc, iconId);
    }
    wxImage image = bitmap.ConvertToImage();
    image.SetMaskColour(255, 255, 255);
    return wxBitmap(image);
}
