#include "snaptools/dict_binar_ctrl.h"

#include <algorithm>
#include <cstring>

#include <wx/dcbuffer.h>

#include "snaptools/core/binarize.h"
#include "snaptools/snap_picture.h"

CBinarCtrl::CBinarCtrl(wxWindow* parent, int id, const wxPoint& position, const wxSize& size)
    : wxWindow(parent, id, position, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(size);
    Bind(wxEVT_PAINT, &CBinarCtrl::OnPaint, this);
}

bool CBinarCtrl::SetPicture(const BgrImage& picture) {
    if (picture.width <= 0 || picture.height <= 0 ||
        (picture.bytesPerPixel != 3 && picture.bytesPerPixel != 4))
        return false;
    BgrImage copy = picture;
    if (copy.bits.size() != copy.Stride() * static_cast<size_t>(copy.height))
        return false;
    m_source = std::move(copy);
    Binarize(m_colorText);
    return true;
}

void CBinarCtrl::Binarize(const std::string& colorText) {
    m_colorText = colorText;
    if (!HasPicture())
        return;
    BgrImage out;
    if (!::Binarize(m_source.View(), m_colorText, &out))
        return;
    m_working = std::move(out);
    UpdateDisplay();
}

void CBinarCtrl::UpdateDisplay() {
    m_display = wxBitmap(PixelsToWxImage(m_working));
    Refresh();
}

bool CBinarCtrl::ShownPixels(BgrImage* out) const {
    const wxSize client = GetClientSize();
    if (!out->Create(std::max(client.x, 1), std::max(client.y, 1), 4))
        return false;
    if (!HasPicture() || m_working.width <= 0)
        return true;
    const int width = std::min(m_working.width, out->width);
    const int height = std::min(m_working.height, out->height);
    const int bytes = m_working.bytesPerPixel;
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = m_working.bits.data() + m_working.Stride() * y;
        uint8_t* to = out->bits.data() + out->Stride() * y;
        for (int x = 0; x < width; ++x)
            std::memcpy(to + 4 * x, from + bytes * x, 3);
    }
    return true;
}

int CBinarCtrl::ExtractGlyphs(std::vector<GlyphCode>* codes, int rowGap, int colGap) {
    BgrImage shown;
    if (!ShownPixels(&shown))
        return -1;
    return ::ExtractGlyphs(shown.View(), rowGap, colGap, codes);
}

void CBinarCtrl::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    if (m_display.IsOk())
        dc.DrawBitmap(m_display, 0, 0);
}
