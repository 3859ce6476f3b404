#include "app/frame_redraws.h"

#include <wx/region.h>
#include <wx/window.h>
#include <wx/wupdlock.h>

namespace {

constexpr int kSmallest = 64; // pixels of the client area a layout is worth

} // namespace

CFrameRedraws::CFrameRedraws(wxWindow* window) : m_window(window) {
    Bind(wxEVT_SIZE, &CFrameRedraws::OnSize, this);
    Bind(wxEVT_PAINT, &CFrameRedraws::OnPaint, this);
    window->PushEventHandler(this);
}

void CFrameRedraws::RemoveFrom(wxWindow* window) {
    window->RemoveEventHandler(this);
}

void CFrameRedraws::LaidOut() {
    m_laidOut = m_window->GetClientSize();
}

void CFrameRedraws::AfterFirstPaint(std::function<void()> work) {
    if (m_painted)
        m_window->CallAfter(std::move(work));
    else
        m_afterFirstPaint.push_back(std::move(work));
}

void CFrameRedraws::OnSize(wxSizeEvent& event) {
    if (event.GetEventObject() != m_window) {
        event.Skip();
        return;
    }
    wxSize client = m_window->GetClientSize();
    // A frame being mapped passes through sizes too small to show anything (a few pixels, the
    // menu bar's width): laying the panes out there only to lay them out again costs a frame.
    if (client == m_laidOut || client.x < kSmallest || client.y < kSmallest)
        return; // handled: nothing behind this handler sees it
    m_laidOut = client;
    // The manager's layout resizes every pane, and the panes and their own managers repaint
    // themselves at once on each resize; frozen, the frame paints once, afterwards.
    wxWindowUpdateLocker frozen(m_window);
    if (wxEvtHandler* manager = GetNextHandler())
        manager->SafelyProcessEvent(event);
}

void CFrameRedraws::OnPaint(wxPaintEvent& event) {
    if (event.GetEventObject() != m_window) {
        event.Skip();
        return;
    }
    if (!m_painted) {
        m_painted = true;
        // After this paint, which the queued calls wait for.
        for (std::function<void()>& work : m_afterFirstPaint)
            m_window->CallAfter(std::move(work));
        m_afterFirstPaint.clear();
    }
    wxRegion exposed = m_window->GetUpdateRegion();
    for (wxWindow* child : m_window->GetChildren())
        if (child->IsShown() && !child->IsTopLevel())
            exposed.Subtract(child->GetRect());
    // Whatever the frame would draw there lies under the panes, which draw themselves.
    if (exposed.IsEmpty())
        return;
    event.Skip();
}

void CQuietStatusBar::DoUpdateStatusText(int field) {
    wxRect rect;
    if (GetFieldRect(field, rect))
        RefreshRect(rect);
}
