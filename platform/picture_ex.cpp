#include "platform/picture_ex.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include "platform/dialogs.h"

namespace {

const wxColour kFrameColour(0x88, 0x88, 0x88);

} // namespace

CPictureEx::CPictureEx(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                       IDialogs* dialogs)
    : m_dialogs(dialogs) {
    // Made here rather than by the base's constructor, so that the toolkit asks this class
    // whether it takes the focus.
    Create(parent, id, pos, size, wxBORDER_NONE);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CPictureEx::OnPaint, this);
    Bind(wxEVT_SIZE, &CPictureEx::OnSize, this);
}

void CPictureEx::PrepareCanvas() {
    wxSize size = GetClientSize();
    size.IncTo(wxSize(1, 1));
    m_canvas = wxBitmap(size);
    wxMemoryDC dc(m_canvas);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(kFrameColour));
    dc.DrawRectangle(0, 0, size.x, size.y);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(1, 1, size.x - 2, size.y - 2);
}

int CPictureEx::SetImage(const wxImage& image) {
    m_image = image;
    PrepareCanvas();
    if (!image.IsOk()) {
        m_imageSize = wxSize();
        Refresh();
        return 1;
    }
    m_imageSize = image.GetSize();
    wxSize size = m_canvas.GetSize();
    wxMemoryDC dc(m_canvas);
    if (m_mode == kModeCentred) {
        // Centred on the button face; a larger image is clipped to the frame's inside.
        dc.SetClippingRegion(1, 1, size.x - 2, size.y - 2);
        dc.DrawBitmap(wxBitmap(image), (size.x - m_imageSize.x) / 2, (size.y - m_imageSize.y) / 2,
                      true);
        dc.DestroyClippingRegion();
    } else if (size.x > 2 && size.y > 2) {
        wxImage scaled = image.Scale(size.x - 2, size.y - 2, wxIMAGE_QUALITY_HIGH);
        dc.DrawBitmap(wxBitmap(scaled), 1, 1, true);
    }
    dc.SelectObject(wxNullBitmap);
    Refresh();
    return 1;
}

int CPictureEx::SetImageChecked(const wxImage& image) {
    if (!image.IsOk() || image.GetWidth() > kMaxCheckedSize ||
        image.GetHeight() > kMaxCheckedSize) {
        if (m_dialogs)
            m_dialogs->MessageBox("图片尺寸过大", wxOK | wxICON_WARNING, this);
        return 0;
    }
    m_mode = kModeCentred;
    return SetImage(image);
}

const wxBitmap& CPictureEx::GetCanvas() {
    if (!m_canvas.IsOk())
        PrepareCanvas();
    return m_canvas;
}

void CPictureEx::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.DrawBitmap(GetCanvas(), 0, 0, false);
}

void CPictureEx::OnSize(wxSizeEvent& event) {
    event.Skip();
    if (m_canvas.IsOk() && m_canvas.GetSize() != GetClientSize()) {
        if (m_image.IsOk())
            SetImage(m_image);
        else
            PrepareCanvas();
    }
}
