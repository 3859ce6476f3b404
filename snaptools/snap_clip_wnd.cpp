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

uint8_t Dim(uint8_t value, unsigned char alpha) {
    return static_cast<uint8_t>((value * (255 - alpha) + 127) / 255);
}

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

bool CSnapCipWnd::Create(CSnapMessageTarget* owner) {
    owner_ = owner;
    if (!wxFrame::Create(nullptr, wxID_ANY, wxEmptyString, wxPoint(0, 0), wxSize(100, 100),
                         wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW))
        return false;
    // Only the primary screen is covered.
    screen_ = wxSize(wxSystemSettings::GetMetric(wxSYS_SCREEN_X),
                     wxSystemSettings::GetMetric(wxSYS_SCREEN_Y));
    tracker_.m_bounds = {0, 0, screen_.x, screen_.y};
    tracker_.m_pointSink = &pointer_;
    // The back buffer is made once: every mouse move repaints synchronously.
    back_ = wxBitmap(screen_.x, screen_.y, 24);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CSnapCipWnd::OnPaint, this);
    for (auto type :
         {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MOTION, wxEVT_RIGHT_DOWN})
        Bind(type, &CSnapCipWnd::OnMouse, this);
    Bind(wxEVT_KEY_DOWN, &CSnapCipWnd::OnKey, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CSnapCipWnd::OnCaptureLost, this);
    Bind(wxEVT_CLOSE_WINDOW, &CSnapCipWnd::OnCloseWindow, this);
    return back_.IsOk();
}

void CSnapCipWnd::Start(const TrackRect& confine, int mode) {
    mode_ = mode;
    confine_ = confine.Width() > 0 && confine.Height() > 0 ? confine : TrackRect();
    pending_ = false;
    tracker_.m_rect = TrackRect();
    // A press right after the start selects the whole screen.
    candidate_ = {0, 0, screen_.x, screen_.y};
    frozen_ = GrabScreen(screen_.x, screen_.y);
    frozenBitmap_ = wxBitmap(frozen_);
    SetSize(0, 0, screen_.x, screen_.y);
    Show();
    Raise();
    SetFocus();
    Repaint();
}

wxPoint CSnapCipWnd::Confined(wxPoint point) {
    if (confine_.IsNull())
        return point;
    wxPoint inside(std::clamp(point.x, confine_.left, confine_.right - 1),
                   std::clamp(point.y, confine_.top, confine_.bottom - 1));
    if (inside != point && IsShown())
        WarpPointer(inside.x, inside.y);
    return inside;
}

void CSnapCipWnd::Repaint() {
    Refresh(false);
    Update();
}

void CSnapCipWnd::BeginTrack(int handle, wxPoint point) {
    if (wxWindow::GetCapture() || !tracker_.BeginTrack(handle, {point.x, point.y}))
        return;
    CaptureMouse();
}

void CSnapCipWnd::StepTrack(wxPoint point, bool buttonUp) {
    tracker_.TrackStep({point.x, point.y}, buttonUp);
    if (!tracker_.IsTracking())
        EndTrackCapture();
    Repaint();
}

void CSnapCipWnd::EndTrackCapture() {
    tracker_.EndTrack();
    if (HasCapture())
        ReleaseMouse();
}

void CSnapCipWnd::OnPress(wxPoint point) {
    point = Confined(point);
    last_ = point;
    if (tracker_.IsTracking())
        return;
    if (tracker_.m_rect.IsNull()) {
        if (!candidate_.IsNull()) {
            tracker_.m_rect = candidate_;
            Repaint();
            pending_ = true;
            candidate_ = TrackRect();
        }
        return;
    }
    int hit = tracker_.HitTestHandles({point.x, point.y});
    if (hit >= 0)
        BeginTrack(hit, point);
}

void CSnapCipWnd::OnMove(wxPoint point, bool leftDown) {
    point = Confined(point);
    if (tracker_.IsTracking()) {
        StepTrack(point, false);
        return;
    }
    if (leftDown && pending_ &&
        (std::abs(point.x - last_.x) > 1 || std::abs(point.y - last_.y) > 1)) {
        // A drag from the whole-screen selection pulls out a new rectangle.
        tracker_.m_rect = {last_.x, last_.y, last_.x, last_.y};
        pending_ = false;
        BeginTrack(kHitBottomRight, last_);
        StepTrack(point, false);
    }
    last_ = point;
    pointer_ = {point.x, point.y};
    TrackCursor cursor;
    if (!tracker_.m_rect.IsNull() && tracker_.CursorAt(pointer_, &cursor))
        SetCursor(wxCursor(CursorOf(cursor)));
    else
        SetCursor(*wxSTANDARD_CURSOR);
    Repaint();
}

void CSnapCipWnd::OnRelease(wxPoint point) {
    if (tracker_.IsTracking()) {
        StepTrack(Confined(point), true);
        return;
    }
    pending_ = false;
}

void CSnapCipWnd::OnDoubleClick() {
    if (tracker_.IsTracking())
        EndTrackCapture();
    TrackRect rect = tracker_.m_rect.Normalized();
    tracker_.m_rect = rect;
    if (mode_ == kClipRange) {
        if (owner_)
            owner_->WindowProc(UM_CLIP_RANGE, reinterpret_cast<uintptr_t>(&rect), 0);
    } else if (owner_) {
        // A selection without width or height gives no picture at all.
        BgrImage clip;
        wxRect area = wxRect(rect.left, rect.top, rect.Width(), rect.Height())
                          .Intersect(wxRect(frozen_.GetSize()));
        if (area.width > 0 && area.height > 0 && WxImageToPixels(frozen_.GetSubImage(area), &clip))
            owner_->WindowProc(UM_CLIP_BITMAP, reinterpret_cast<uintptr_t>(&clip), 0);
        else
            owner_->WindowProc(UM_CLIP_BITMAP, 0, 0);
    }
    Finish();
}

void CSnapCipWnd::OnCancel() {
    if (tracker_.IsTracking()) {
        tracker_.CancelTrack();
        EndTrackCapture();
        Repaint();
        return;
    }
    Finish();
}

void CSnapCipWnd::Finish() {
    if (HasCapture())
        ReleaseMouse();
    confine_ = TrackRect();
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
    if (event.GetKeyCode() == WXK_ESCAPE && tracker_.IsTracking()) {
        OnCancel();
        return;
    }
    event.Skip();
}

void CSnapCipWnd::OnCaptureLost(wxMouseCaptureLostEvent&) {
    tracker_.EndTrack();
}

void CSnapCipWnd::OnCloseWindow(wxCloseEvent& event) {
    if (event.CanVeto()) {
        event.Veto();
        if (tracker_.IsTracking())
            tracker_.CancelTrack();
        Finish();
        return;
    }
    Destroy();
}

uint32_t CSnapCipWnd::ComposedColor(wxPoint p) const {
    if (!frozen_.IsOk() || p.x < 0 || p.y < 0 || p.x >= frozen_.GetWidth() ||
        p.y >= frozen_.GetHeight())
        return 0;
    uint8_t rgb[3] = {frozen_.GetRed(p.x, p.y), frozen_.GetGreen(p.x, p.y),
                      frozen_.GetBlue(p.x, p.y)};
    for (const wxRect& part : DimmedParts(tracker_.m_rect, screen_)) {
        if (part.Contains(p))
            for (uint8_t& c : rgb)
                c = Dim(c, kDimAlpha);
    }
    wxRect background(infoBox_.x - 2, infoBox_.y - 2, kInfoBoxSize + 160, kInfoBoxSize + 4);
    if (background.Contains(p))
        for (uint8_t& c : rgb)
            c = Dim(c, kInfoAlpha);
    return uint32_t{rgb[0]} | uint32_t{rgb[1]} << 8 | uint32_t{rgb[2]} << 16;
}

void CSnapCipWnd::Compose() {
    wxMemoryDC dc(back_);
    {
        wxMemoryDC frozen(frozenBitmap_);
        dc.Blit(0, 0, screen_.x, screen_.y, &frozen, 0, 0);
    }
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (gc) {
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(wxColour(0, 0, 0, kDimAlpha)));
        for (const wxRect& part : DimmedParts(tracker_.m_rect, screen_))
            gc->DrawRectangle(part.x, part.y, part.width, part.height);
    }
    if (!tracker_.m_rect.IsNull()) {
        TrackRect frame = tracker_.m_rect.Normalized().Inflated(1);
        dc.SetPen(wxPen(kTrackerColour, 1));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(frame.left, frame.top, frame.Width(), frame.Height());
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(kTrackerColour));
        const unsigned mask = tracker_.GetHandleMask();
        for (int i = 0; i < 8; ++i) {
            if (mask & (1u << i)) {
                TrackRect h = tracker_.GetHandleRect(i);
                dc.DrawRectangle(h.left, h.top, h.Width(), h.Height());
            }
        }
    }
    candidate_ = {0, 0, screen_.x, screen_.y};
    DrawInfoBox(dc);
}

void CSnapCipWnd::DrawInfoBox(wxMemoryDC& dc) {
    constexpr int s = kInfoBoxSize;
    const TrackRect& sel = tracker_.m_rect;
    infoBox_ = wxRect(sel.left, sel.top - s - 20, s, s);
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (gc) {
            gc->SetPen(*wxTRANSPARENT_PEN);
            gc->SetBrush(wxBrush(wxColour(0, 0, 0, kInfoAlpha)));
            gc->DrawRectangle(infoBox_.x - 2, infoBox_.y - 2, s + 160, s + 4);
        }
    }
    const uint32_t c = ComposedColor(wxPoint(pointer_.x, pointer_.y));
    wxFont font(wxFontInfo(10).FaceName("Microsoft YaHei"));
    dc.SetFont(font);
    dc.SetTextForeground(*wxWHITE);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const int textX = infoBox_.x + s + 8;
    dc.DrawText(wxString::FromUTF8("当前RGB:") +
                    wxString::Format("(%u,%u,%u)", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF),
                textX, infoBox_.y + 6);
    dc.DrawText(wxString::FromUTF8("区域大小:") + wxString::Format("(%d,%d)",
                                                                   std::abs(sel.left - sel.right),
                                                                   std::abs(sel.top - sel.bottom)),
                textX, infoBox_.y + 24);
    dc.DrawText(wxString::FromUTF8("双击可以快速完成截图"), textX, infoBox_.y + 42);

    // The pixels around the pointer as composed so far, two times enlarged.
    wxBitmap source(kEnlargeSource, kEnlargeSource, 24);
    {
        wxMemoryDC small(source);
        small.SetBackground(*wxBLACK_BRUSH);
        small.Clear();
        small.Blit(0, 0, kEnlargeSource, kEnlargeSource, &dc, pointer_.x - kEnlargeSource / 2,
                   pointer_.y - kEnlargeSource / 2);
    }
    wxImage enlarged = source.ConvertToImage().Scale(s, s, wxIMAGE_QUALITY_NEAREST);
    dc.DrawBitmap(wxBitmap(enlarged), infoBox_.x, infoBox_.y, false);
    dc.SetPen(wxPen(*wxBLACK, 2));
    dc.DrawLine(infoBox_.x + s / 2, infoBox_.y, infoBox_.x + s / 2, infoBox_.y + s);
    dc.DrawLine(infoBox_.x, infoBox_.y + s / 2, infoBox_.x + s, infoBox_.y + s / 2);
}

void CSnapCipWnd::OnPaint(wxPaintEvent&) {
    Compose();
    wxPaintDC dc(this);
    wxMemoryDC back(back_);
    dc.Blit(0, 0, screen_.x, screen_.y, &back, 0, 0);
}
