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
    source_ = std::move(copy);
    Binarize(colorText_);
    return true;
}

void CBinarCtrl::Binarize(const std::string& colorText) {
    colorText_ = colorText;
    if (!HasPicture())
        return;
    BgrImage out;
    if (!::Binarize(source_.View(), colorText_, &out))
        return;
    working_ = std::move(out);
    UpdateDisplay();
}

void CBinarCtrl::UpdateDisplay() {
    display_ = wxBitmap(PixelsToWxImage(working_));
    Refresh();
}

bool CBinarCtrl::ShownPixels(BgrImage* out) const {
    const wxSize client = GetClientSize();
    if (!out->Create(std::max(client.x, 1), std::max(client.y, 1), 4))
        return false;
    if (!HasPicture() || working_.width <= 0)
        return true;
    const int width = std::min(working_.width, out->width);
    const int height = std::min(working_.height, out->height);
    const int bytes = working_.bytesPerPixel;
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = working_.bits.data() + working_.Stride() * y;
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
    if (display_.IsOk())
        dc.DrawBitmap(display_, 0, 0);
}
