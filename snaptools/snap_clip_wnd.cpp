#include "snaptools/snap_clip_wnd.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include "snaptools/core/bgr_pixels.h"
#include "snaptools/screen_grab.h"
#include "snaptools/snap_picture.h"

namespace {

const wxColour kTrackerColour(kTrackerColor & 0xFF, (kTrackerColor >> 8) & 0xFF,
                              (kTrackerColor >> 16) & 0xFF);
constexpr int kEnlargeSource = CSnapCipWnd::kInfoBoxSize / 2; // two-times enlargement

wxStockCursor CursorOf(TrackCursor cursor) {
    switch (cursor) {
    case kCursorSizeNWSE:
        return wxCURSOR_SIZENWSE;
    case kCursorSizeNESW:
        return wxCURSOR_SIZENESW;
    case kCursorSizeNS:
        return wxCURSOR_SIZENS;
    case kCursorSizeWE:
        return wxCURSOR_SIZEWE;
    default:
        return wxCURSOR_SIZING;
    }
}

// The parts of the screen outside the selection (x, y, width, height).
std::vector<wxRect> DimmedParts(const TrackRect& sel, const wxSize& screen) {
    const int w = screen.x, h = screen.y;
    if (sel.left == sel.right || sel.top == sel.bottom)
        return {wxRect(0, 0, w, h)};
    const int x0 = std::min(sel.left, sel.right), x1 = std::max(sel.left, sel.right);
    const int y0 = std::min(sel.top, sel.bottom), y1 = std::max(sel.top, sel.bottom);
    std::vector<wxRect> parts;
    if (y0 > 0)
        parts.emplace_back(0, 0, w, y0);
    if (y1 < h)
        parts.emplace_back(0, y1, w, h - y1);
    if (x0 > 0)
        parts.emplace_back(0, y0, x0, y1 - y0);
    if (x1 < w)
        parts.emplace_back(x1, y0, w - x1, y1 - y0);
    return parts;
}

} // namespace

CSnapCipWnd::CSnapCipWnd() = default;

CSnapCipWnd::~CSnapCipWnd() = default;

bool CSnapCipWnd::Create(IClipOwner* owner) {
    m_owner = owner;
    if (!wxFrame::Create(nullptr, wxID_ANY, wxEmptyString, wxPoint(0, 0), wxSize(100, 100),
                         wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW))
        return false;
    // Only the primary screen is covered.
    m_screen = wxSize(wxSystemSettings::GetMetric(wxSYS_SCREEN_X),
                      wxSystemSettings::GetMetric(wxSYS_SCREEN_Y));
    m_tracker.m_bounds = {0, 0, m_screen.x, m_screen.y};
    m_tracker.m_pointSink = &m_pointer;
    // The back buffer is made once: every mouse move repaints synchronously.
    m_back = wxBitmap(m_screen.x, m_screen.y, 24);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The window has no controls: its own inside takes the keyboard (Esc).
    SetCanFocus(true);
    Bind(wxEVT_PAINT, &CSnapCipWnd::OnPaint, this);
    for (auto type :
         {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MOTION, wxEVT_RIGHT_DOWN})
        Bind(type, &CSnapCipWnd::OnMouse, this);
    Bind(wxEVT_KEY_DOWN, &CSnapCipWnd::OnKey, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CSnapCipWnd::OnCaptureLost, this);
    Bind(wxEVT_CLOSE_WINDOW, &CSnapCipWnd::OnCloseWindow, this);
    return m_back.IsOk();
}

void CSnapCipWnd::Start(const TrackRect& confine, int mode) {
    m_mode = mode;
    m_confine = confine.Width() > 0 && confine.Height() > 0 ? confine : TrackRect();
    m_pending = false;
    m_tracker.m_rect = TrackRect();
    // A press right after the start selects the whole screen.
    m_candidate = {0, 0, m_screen.x, m_screen.y};
    m_frozen = GrabScreen(m_screen.x, m_screen.y);
    m_frozenBitmap = wxBitmap(m_frozen);
    SetSize(0, 0, m_screen.x, m_screen.y);
    Show();
    Raise();
    SetFocus();
    Repaint();
}

wxPoint CSnapCipWnd::Confined(wxPoint point) {
    if (m_confine.IsNull())
        return point;
    wxPoint inside(std::clamp(point.x, m_confine.left, m_confine.right - 1),
                   std::clamp(point.y, m_confine.top, m_confine.bottom - 1));
    if (inside != point && IsShown())
        WarpPointer(inside.x, inside.y);
    return inside;
}

void CSnapCipWnd::Repaint() {
    Refresh(false);
    Update();
}

void CSnapCipWnd::BeginTrack(int handle, wxPoint point) {
    if (wxWindow::GetCapture() || !m_tracker.BeginTrack(handle, {point.x, point.y}))
        return;
    CaptureMouse();
}

void CSnapCipWnd::StepTrack(wxPoint point, bool buttonUp) {
    m_tracker.TrackStep({point.x, point.y}, buttonUp);
    if (!m_tracker.IsTracking())
        EndTrackCapture();
    Repaint();
}

void CSnapCipWnd::EndTrackCapture() {
    m_tracker.EndTrack();
    if (HasCapture())
        ReleaseMouse();
}

void CSnapCipWnd::OnPress(wxPoint point) {
    point = Confined(point);
    m_last = point;
    if (m_tracker.IsTracking())
        return;
    if (m_tracker.m_rect.IsNull()) {
        if (!m_candidate.IsNull()) {
            m_tracker.m_rect = m_candidate;
            Repaint();
            m_pending = true;
            m_candidate = TrackRect();
        }
        return;
    }
    int hit = m_tracker.HitTestHandles({point.x, point.y});
    if (hit >= 0)
        BeginTrack(hit, point);
}

void CSnapCipWnd::OnMove(wxPoint point, bool leftDown) {
    point = Confined(point);
    if (m_tracker.IsTracking()) {
        StepTrack(point, false);
        return;
    }
    if (leftDown && m_pending &&
        (std::abs(point.x - m_last.x) > 1 || std::abs(point.y - m_last.y) > 1)) {
        // A drag from the whole-screen selection pulls out a new rectangle.
        m_tracker.m_rect = {m_last.x, m_last.y, m_last.x, m_last.y};
        m_pending = false;
        BeginTrack(kHitBottomRight, m_last);
        StepTrack(point, false);
    }
    m_last = point;
    m_pointer = {point.x, point.y};
    TrackCursor cursor;
    if (!m_tracker.m_rect.IsNull() && m_tracker.CursorAt(m_pointer, &cursor))
        SetCursor(wxCursor(CursorOf(cursor)));
    else
        SetCursor(*wxSTANDARD_CURSOR);
    Repaint();
}

void CSnapCipWnd::OnRelease(wxPoint point) {
    if (m_tracker.IsTracking()) {
        StepTrack(Confined(point), true);
        return;
    }
    m_pending = false;
}

void CSnapCipWnd::OnDoubleClick() {
    if (m_tracker.IsTracking())
        EndTrackCapture();
    TrackRect rect = m_tracker.m_rect.Normalized();
    m_tracker.m_rect = rect;
    if (m_mode == kClipRange) {
        if (m_owner)
            m_owner->OnClipRange(rect);
    } else if (m_owner) {
        // A selection without width or height gives no picture at all.
        BgrImage clip;
        wxRect area = wxRect(rect.left, rect.top, rect.Width(), rect.Height())
                          .Intersect(wxRect(m_frozen.GetSize()));
        if (area.width > 0 && area.height > 0 && WxImageToPixels(m_frozen.GetSubImage(area), &clip))
            m_owner->OnClipBitmap(&clip);
        else
            m_owner->OnClipBitmap(nullptr);
    }
    Finish();
}

void CSnapCipWnd::OnCancel() {
    if (m_tracker.IsTracking()) {
        m_tracker.CancelTrack();
        EndTrackCapture();
        Repaint();
        return;
    }
    Finish();
}

void CSnapCipWnd::Finish() {
    if (HasCapture())
        ReleaseMouse();
    m_confine = TrackRect();
    Hide();
}

void CSnapCipWnd::OnMouse(wxMouseEvent& event) {
    const wxPoint point = ClientToScreen(event.GetPosition());
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN)
        OnPress(point);
    else if (type == wxEVT_MOTION)
        OnMove(point, event.LeftIsDown());
    else if (type == wxEVT_LEFT_UP)
        OnRelease(point);
    else if (type == wxEVT_LEFT_DCLICK)
        OnDoubleClick();
    else if (type == wxEVT_RIGHT_DOWN)
        OnCancel();
}

void CSnapCipWnd::OnKey(wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    // Esc leaves the selection at once, also in the middle of a drag: nothing is sent.
    if (m_tracker.IsTracking()) {
        m_tracker.CancelTrack();
        EndTrackCapture();
    }
    Finish();
}

void CSnapCipWnd::OnCaptureLost(wxMouseCaptureLostEvent&) {
    m_tracker.EndTrack();
}

void CSnapCipWnd::OnCloseWindow(wxCloseEvent& event) {
    if (event.CanVeto()) {
        event.Veto();
        if (m_tracker.IsTracking())
            m_tracker.CancelTrack();
        Finish();
        return;
    }
    Destroy();
}

uint32_t CSnapCipWnd::PictureColor(wxPoint p) const {
    if (!m_frozen.IsOk() || p.x < 0 || p.y < 0 || p.x >= m_frozen.GetWidth() ||
        p.y >= m_frozen.GetHeight())
        return 0;
    return uint32_t{m_frozen.GetRed(p.x, p.y)} | uint32_t{m_frozen.GetGreen(p.x, p.y)} << 8 |
           uint32_t{m_frozen.GetBlue(p.x, p.y)} << 16;
}

void CSnapCipWnd::Compose() {
    wxMemoryDC dc(m_back);
    {
        wxMemoryDC frozen(m_frozenBitmap);
        dc.Blit(0, 0, m_screen.x, m_screen.y, &frozen, 0, 0);
    }
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (gc) {
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(wxColour(0, 0, 0, kDimAlpha)));
        for (const wxRect& part : DimmedParts(m_tracker.m_rect, m_screen))
            gc->DrawRectangle(part.x, part.y, part.width, part.height);
    }
    if (!m_tracker.m_rect.IsNull()) {
        TrackRect frame = m_tracker.m_rect.Normalized().Inflated(1);
        dc.SetPen(wxPen(kTrackerColour, 1));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(frame.left, frame.top, frame.Width(), frame.Height());
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(kTrackerColour));
        const unsigned mask = m_tracker.GetHandleMask();
        for (int i = 0; i < 8; ++i) {
            if (mask & (1u << i)) {
                TrackRect h = m_tracker.GetHandleRect(i);
                dc.DrawRectangle(h.left, h.top, h.Width(), h.Height());
            }
        }
    }
    m_candidate = {0, 0, m_screen.x, m_screen.y};
    DrawInfoBox(dc);
}

void CSnapCipWnd::DrawInfoBox(wxMemoryDC& dc) {
    constexpr int s = kInfoBoxSize;
    const TrackRect& sel = m_tracker.m_rect;
    m_infoBox = wxRect(sel.left, sel.top - s - 20, s, s);
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (gc) {
            gc->SetPen(*wxTRANSPARENT_PEN);
            gc->SetBrush(wxBrush(wxColour(0, 0, 0, kInfoAlpha)));
            gc->DrawRectangle(m_infoBox.x - 2, m_infoBox.y - 2, s + 160, s + 4);
        }
    }
    const uint32_t c = PictureColor(wxPoint(m_pointer.x, m_pointer.y));
    wxFont font(wxFontInfo(10).FaceName("Microsoft YaHei"));
    dc.SetFont(font);
    dc.SetTextForeground(*wxWHITE);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const int textX = m_infoBox.x + s + 8;
    m_colourText = wxString::FromUTF8("当前RGB:") +
                   wxString::Format("(%u,%u,%u)", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    dc.DrawText(m_colourText, textX, m_infoBox.y + 6);
    dc.DrawText(wxString::FromUTF8("区域大小:") + wxString::Format("(%d,%d)",
                                                                   std::abs(sel.left - sel.right),
                                                                   std::abs(sel.top - sel.bottom)),
                textX, m_infoBox.y + 24);
    dc.DrawText(wxString::FromUTF8("双击可以快速完成截图"), textX, m_infoBox.y + 42);

    // The pixels around the pointer as composed so far, two times enlarged.
    wxBitmap source(kEnlargeSource, kEnlargeSource, 24);
    {
        wxMemoryDC small(source);
        small.SetBackground(*wxBLACK_BRUSH);
        small.Clear();
        small.Blit(0, 0, kEnlargeSource, kEnlargeSource, &dc, m_pointer.x - kEnlargeSource / 2,
                   m_pointer.y - kEnlargeSource / 2);
    }
    wxImage enlarged = source.ConvertToImage().Scale(s, s, wxIMAGE_QUALITY_NEAREST);
    dc.DrawBitmap(wxBitmap(enlarged), m_infoBox.x, m_infoBox.y, false);
    dc.SetPen(wxPen(*wxBLACK, 2));
    dc.DrawLine(m_infoBox.x + s / 2, m_infoBox.y, m_infoBox.x + s / 2, m_infoBox.y + s);
    dc.DrawLine(m_infoBox.x, m_infoBox.y + s / 2, m_infoBox.x + s, m_infoBox.y + s / 2);
}

void CSnapCipWnd::OnPaint(wxPaintEvent&) {
    Compose();
    wxPaintDC dc(this);
    wxMemoryDC back(m_back);
    dc.Blit(0, 0, m_screen.x, m_screen.y, &back, 0, 0);
}
