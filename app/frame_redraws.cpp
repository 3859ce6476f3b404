#include "app/frame_redraws.h"

#include <wx/region.h>
#include <wx/window.h>

CFrameRedraws::CFrameRedraws(wxWindow* window) : m_window(window) {
    Bind(wxEVT_SIZE, &CFrameRedraws::OnSize, this);
    Bind(wxEVT_PAINT, &CFrameRedraws::OnPaint, this);
    window->PushEventHandler(this);
}

void CFrameRedraws::RemoveFrom(wxWindow* window) {
    window->RemoveEventHandler(this);
}

void CFrameRedraws::OnSize(wxSizeEvent& event) {
    if (event.GetEventObject() != m_window) {
        event.Skip();
        return;
    }
    wxSize client = m_window->GetClientSize();
    if (client == m_laidOut)
        return; // handled: nothing behind this handler sees it
    m_laidOut = client;
    event.Skip();
}

void CFrameRedraws::OnPaint(wxPaintEvent& event) {
    if (event.GetEventObject() != m_window) {
        event.Skip();
        return;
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
