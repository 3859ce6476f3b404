#pragma once

// The dictionary editor's picture control: shows the clipped picture binarised by the colour text
// (glyph pixels white on black) at its top-left, cut at the control's size, and cuts what it shows
// into glyph codes.

#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/window.h>

#include "snaptools/core/bgr_pixels.h"
#include "snaptools/core/glyph_code.h"

class CBinarCtrl : public wxWindow {
public:
    CBinarCtrl(wxWindow* parent, int id, const wxPoint& position, const wxSize& size);

    // Takes a copy of the picture and binarises it with the current colour text. A picture that
    // cannot be copied leaves the control as it was (false).
    bool SetPicture(const BgrImage& picture);
    // Remembers the colour text and binarises the picture with it; "" shows the picture itself.
    void Binarize(const std::string& colorText);
    // Appends the codes of the glyphs in the picture as shown; the size of codes, or -1 when the
    // pixels cannot be had.
    int ExtractGlyphs(std::vector<GlyphCode>* codes, int rowGap, int colGap);

    bool HasPicture() const { return m_source.width > 0; }
    const BgrImage& Working() const { return m_working; }
    const std::string& ColorText() const { return m_colorText; }
    // The picture as the control shows it: the client area, black beyond the picture.
    bool ShownPixels(BgrImage* out) const;

private:
    void UpdateDisplay();
    void OnPaint(wxPaintEvent& event);

    BgrImage m_source;
    BgrImage m_working;
    wxBitmap m_display;
    std::string m_colorText;
};
