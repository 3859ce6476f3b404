#include "app/frame_redraws.h"

#include <memory>
#include <vector>

#include <wx/aui/auibook.h>
#include <wx/region.h>
#include <wx/weakref.h>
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

void PaintPageChangesOnce(wxAuiNotebook* notebook) {
    // Frozen, a strip's forced repaint has nothing to draw; thawed, it is drawn with the page.
    auto frozen = std::make_shared<std::vector<wxWeakRef<wxWindow>>>();
    auto thaw = [frozen] {
        for (wxWeakRef<wxWindow>& strip : *frozen)
            if (strip) {
                strip->Thaw();
                strip->Refresh(false);
            }
        frozen->clear();
    };
    notebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGING,
                   [notebook, frozen, thaw](wxAuiNotebookEvent& event) {
                       event.Skip();
                       // The strip's own event, on its way to the notebook, comes first.
                       if (event.GetEventObject() != notebook || !frozen->empty())
                           return;
                       for (wxWindow* child : notebook->GetChildren())
                           if (wxDynamicCast(child, wxAuiTabCtrl)) {
                               child->Freeze();
                               frozen->emplace_back(child);
                           }
                       // A change refused never tells its end.
                       notebook->CallAfter(thaw);
                   });
    notebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, [notebook, thaw](wxAuiNotebookEvent& event) {
        event.Skip();
        if (event.GetEventObject() == notebook)
            thaw();
    });
}
