#include "snaptools/snap_view.h"

#include <wx/dcclient.h>
#include <wx/utils.h>

#include "image/dib_formats.h"
#include "image/save_bitmap.h"
#include "platform/command_ids.h"
#include "snaptools/snap_frame_view.h"
#include "snaptools/snap_picture.h"
#include "snaptools/snap_sinks.h"

namespace {

int PickMenuFirstId() {
    static const int first = ReserveWxIds(kPickMenuItems);
    return first;
}

const wxColour kGlyphBackground(0x55, 0x55, 0x55);
constexpr int kWheelStep = 40;

} // namespace

CSnapPictureView::~CSnapPictureView() = default;

void CSnapPictureView::TakePicture(BgrImage&& picture) {
    m_picture = std::move(picture);
}

void CSnapPictureView::ReplacePicture(BgrImage&& picture) {
    m_picture = std::move(picture);
    m_shown = wxBitmap(PixelsToWxImage(m_picture));
    // The scroll range follows the picture, so a larger glyph can be scrolled to its end.
    SetVirtualSize(m_picture.width, m_picture.height);
    Refresh(true);
}

bool CSnapPictureView::CreateView(wxWindow* parent) {
    if (!LoadPicture() || m_picture.width <= 0 || m_picture.height <= 0)
        return false;
    if (!Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                wxHSCROLL | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS))
        return false;
    m_shown = wxBitmap(PixelsToWxImage(m_picture));
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetScrollRate(1, 1);
    SetVirtualSize(m_picture.width, m_picture.height);
    BuildMenu();
    Bind(wxEVT_PAINT, &CSnapPictureView::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CSnapPictureView::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CSnapPictureView::OnLeftUp, this);
    Bind(wxEVT_MOTION, &CSnapPictureView::OnMotion, this);
    Bind(wxEVT_RIGHT_DOWN, &CSnapPictureView::OnRightDown, this);
    Bind(wxEVT_MENU, &CSnapPictureView::OnMenu, this, PickMenuFirstId(),
         PickMenuFirstId() + kPickMenuItems - 1);
    Bind(wxEVT_KEY_DOWN, &CSnapPictureView::OnKeyDown, this);
    Bind(wxEVT_MOUSEWHEEL, &CSnapPictureView::OnWheel, this);
    Bind(wxEVT_CLOSE_WINDOW, &CSnapPictureView::OnCloseWindow, this);
    return true;
}

void CSnapPictureView::BuildMenu() {
    for (int i = 0; i < kPickMenuItems; ++i) {
        wxString text = wxString::FromUTF8("加入到 \"点") + wxString::Format("%d\"", i);
        m_menu.Append(PickMenuFirstId() + i, text);
    }
}

void CSnapPictureView::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    PaintPicture(dc);
}

void CSnapView::PaintPicture(wxDC& dc) {
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    DoPrepareDC(dc);
    dc.DrawBitmap(m_shown, 0, 0, false);
}

void CFontView::PaintPicture(wxDC& dc) {
    dc.SetBackground(wxBrush(kGlyphBackground));
    dc.Clear();
    DoPrepareDC(dc);
    dc.DrawBitmap(m_shown, 0, 0, false);
}

void CSnapPictureView::OnLeftDown(wxMouseEvent& event) {
    m_leftDown = true;
    m_dragStart = event.GetPosition();
    SetFocus();
    event.Skip();
}

void CSnapPictureView::OnLeftUp(wxMouseEvent& event) {
    m_leftDown = false;
    event.Skip();
}

void CSnapPictureView::OnMotion(wxMouseEvent& event) {
    const wxPoint point = event.GetPosition();
    m_mousePoint = point;
    if (m_leftDown && event.LeftIsDown()) {
        wxPoint start = GetViewStart() + (m_dragStart - point);
        Scroll(std::max(start.x, 0), std::max(start.y, 0));
        m_dragStart = point;
    } else {
        wxPoint image = CalcUnscrolledPosition(point);
        if (m_sink)
            m_sink->OnPickMousePos(m_picture, image.x, image.y);
    }
    event.Skip();
}

void CSnapPictureView::OnRightDown(wxMouseEvent& event) {
    m_pickPoint = event.GetPosition();
    SetFocus();
    if (m_menuChooser) {
        int row = m_menuChooser(this, m_pickPoint);
        if (row >= 0)
            PickPixel(row);
        return;
    }
    PopupMenu(&m_menu, m_pickPoint);
}

void CSnapPictureView::OnMenu(wxCommandEvent& event) {
    PickPixel(event.GetId() - PickMenuFirstId());
}

void CSnapPictureView::PickPixel(int row) {
    wxPoint image = CalcUnscrolledPosition(m_pickPoint);
    uint32_t colour = PictureColorAt(m_picture, image.x, image.y);
    if (m_sink)
        m_sink->OnPickPixel(row, image.x, image.y, colour);
}

void CSnapPictureView::OnKeyDown(wxKeyEvent& event) {
    wxPoint step;
    switch (event.GetKeyCode()) {
    case WXK_LEFT:
        step = wxPoint(-1, 0);
        break;
    case WXK_RIGHT:
        step = wxPoint(1, 0);
        break;
    case WXK_UP:
        step = wxPoint(0, -1);
        break;
    case WXK_DOWN:
        step = wxPoint(0, 1);
        break;
    default:
        break;
    }
    if (step != wxPoint()) {
        // Arrows move the pointer, not the picture.
        wxPoint client = ScreenToClient(wxGetMousePosition() + step);
        WarpPointer(client.x, client.y);
        return;
    }
    int key = event.GetKeyCode();
    if (TakesDigitKeys() && key >= '0' && key <= '9') {
        m_pickPoint = m_mousePoint;
        PickPixel(key - '0');
        return;
    }
    event.Skip();
}

void CSnapPictureView::OnWheel(wxMouseEvent& event) {
    int notches = event.GetWheelRotation() / std::max(event.GetWheelDelta(), 1);
    wxPoint start = GetViewStart();
    if (event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL)
        start.x += notches * kWheelStep;
    else
        start.y -= notches * kWheelStep;
    Scroll(std::max(start.x, 0), std::max(start.y, 0));
}

void CSnapPictureView::OnCloseWindow(wxCloseEvent&) {
    // The tab control removes this view's tab, which destroys the view.
    if (auto* tabs = dynamic_cast<CMFCTapCtrlEx*>(GetParent()))
        tabs->RemoveView(this);
    else
        Destroy();
}

bool CSnapView::LoadPicture() {
    if (!m_imagePath.empty() && !LoadPictureFile(m_imagePath, &m_picture))
        return false;
    return m_picture.width > 0;
}

bool CSnapView::SaveImage(const std::string& path) {
    DeviceBitmap bitmap;
    bitmap.bmWidth = m_picture.width;
    bitmap.bmHeight = m_picture.height;
    bitmap.bmWidthBytes = static_cast<int32_t>(m_picture.Stride());
    bitmap.bmBitsPixel = static_cast<uint16_t>(m_picture.bytesPerPixel * 8);
    bitmap.bmBits = m_picture.bits.data();
    return m_picture.width > 0 && SaveBitmapAsImage(path, DibSnapshotFormatOfPath(path), bitmap);
}
