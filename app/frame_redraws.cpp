#include "app/frame_redraws.h"

#include <memory>
#include <vector>

#include <wx/app.h>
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

namespace {

// Stands in front of a tab strip. The strip answers the pointer's move onto a tab or a button by
// repainting itself there and then, outside the frame the toolkit draws next; a click that came
// with the move was drawn a frame's time later. The moves over the strip with no button held are
// handed on once the events already there are through, the last one only, so the hover is drawn
// with the next frame. A press or a drag first hands on the move still waiting (the strip acts
// on the tab or button it marked under the pointer), then goes through at once.
class CStripHover : public wxEvtHandler {
public:
    explicit CStripHover(wxWindow* strip) : m_strip(strip) {
        Bind(wxEVT_MOTION, &CStripHover::OnMotion, this);
        // A press acts on what the pointer is over: a tab, or a button the strip marked.
        for (const wxEventTypeTag<wxMouseEvent>& type :
             {wxEVT_LEFT_DOWN, wxEVT_MIDDLE_DOWN, wxEVT_RIGHT_DOWN, wxEVT_LEFT_DCLICK,
              wxEVT_LEAVE_WINDOW})
            Bind(type, [this](wxMouseEvent& event) {
                if (m_queued) {
                    // Frozen, the strip's hover is drawn with what the press changes.
                    {
                        wxWindowUpdateLocker frozen(m_strip);
                        Flush();
                    }
                    m_strip->Refresh(false);
                }
                event.Skip();
            });
        strip->PushEventHandler(this);
        // A window is destroyed with no handler pushed onto it.
        strip->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
            event.Skip();
            if (event.GetEventObject() != m_strip)
                return;
            m_strip->RemoveEventHandler(this);
            wxTheApp->ScheduleForDestruction(this);
        });
    }

private:
    void OnMotion(wxMouseEvent& event) {
        if (event.ButtonIsDown(wxMOUSE_BTN_ANY)) {
            Flush();
            event.Skip();
            return;
        }
        m_pending = event;
        if (m_queued)
            return;
        m_queued = true;
        CallAfter([this] { Flush(); });
    }
    void Flush() {
        if (!m_queued)
            return;
        m_queued = false;
        if (wxEvtHandler* strip = GetNextHandler())
            strip->SafelyProcessEvent(m_pending);
    }

    wxWindow* m_strip;
    wxMouseEvent m_pending;
    bool m_queued = false;
};

void QuietStripHover(wxAuiNotebook* notebook) {
    for (wxWindow* child : notebook->GetChildren())
        if (wxDynamicCast(child, wxAuiTabCtrl) &&
            !dynamic_cast<CStripHover*>(child->GetEventHandler()))
            new CStripHover(child);
}

} // namespace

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
                       QuietStripHover(notebook);
                       for (wxWindow* child : notebook->GetChildren())
                           if (wxDynamicCast(child, wxAuiTabCtrl)) {
                               child->Freeze();
                               frozen->emplace_back(child);
                           }
                       // A change refused never tells its end.
                       notebook->CallAfter(thaw);
                   });
    QuietStripHover(notebook);
    notebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, [notebook, thaw](wxAuiNotebookEvent& event) {
        event.Skip();
        if (event.GetEventObject() == notebook)
            thaw();
    });
}
