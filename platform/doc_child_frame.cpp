#include "platform/doc_child_frame.h"

#include <wx/aui/auibook.h>
#include <wx/wupdlock.h>

namespace {

// The first window inside that takes the keyboard, depth first.
wxWindow* FirstFocusable(wxWindow* window) {
    for (wxWindow* child : window->GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel())
            continue;
        if (child->AcceptsFocus())
            return child;
        if (wxWindow* inner = FirstFocusable(child))
            return inner;
    }
    return nullptr;
}

} // namespace

CDocChildFrameBase::CDocChildFrameBase(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent,
                                       wxWindowID id, const wxString& title) {
    Create(doc, view, parent, id, title);
}

void FocusCurrentPage(wxAuiNotebook* tabs) {
    wxWindow* page = tabs->GetCurrentPage();
    wxWindow* focus = wxWindow::FindFocus();
    // The page's frame itself may have taken the focus; its editor has not.
    if (!page || (focus != page && page->IsDescendant(focus)))
        return;
    if (wxWindow* target = FirstFocusable(page))
        target->SetFocus();
}

void FocusDocumentOnTabClicks(wxAuiNotebook* tabs) {
    // Once the click is through: the strip may take the focus after it changed the page.
    auto focusPage = [tabs] { tabs->CallAfter([tabs] { FocusCurrentPage(tabs); }); };
    // A page chosen by a click on its tab, or the strip given the focus by one. A strip holds
    // the mouse while it handles a press on it (the window under the pointer would be found
    // through the X server, a round trip for every window).
    tabs->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, [tabs, focusPage](wxAuiNotebookEvent& event) {
        event.Skip();
        wxWindow* holder = wxWindow::GetCapture();
        if (event.GetEventObject() == tabs && wxDynamicCast(holder, wxAuiTabCtrl) &&
            tabs->IsDescendant(holder)) {
            // Now too, so that the caret is drawn with the page, not in a frame of its own.
            FocusCurrentPage(tabs);
            focusPage();
        }
    });
    tabs->Bind(wxEVT_CHILD_FOCUS, [focusPage](wxChildFocusEvent& event) {
        event.Skip();
        if (wxDynamicCast(event.GetWindow(), wxAuiTabCtrl))
            focusPage();
    });
}

void CDocChildFrameBase::SetTitle(const wxString& title) {
    wxAuiMDIParentFrame* parent = GetMDIParentFrame();
    wxAuiNotebook* tabs = parent ? parent->GetClientWindow() : nullptr;
    wxAuiTabCtrl* strip = nullptr;
    int index = 0;
    if (!tabs || !tabs->FindTab(this, &strip, &index) || !strip) {
        wxDocChildFrameAny::SetTitle(title);
        return;
    }
    if (tabs->GetPageText(static_cast<size_t>(tabs->GetPageIndex(this))) == title &&
        GetTitle() == title)
        return;
    // Frozen, the strip's immediate repaint has nothing to draw; it is drawn with the next paint.
    wxWindowUpdateLocker later(strip);
    wxDocChildFrameAny::SetTitle(title);
}

void CDocChildFrameBase::GTKHandleRealized() {
    wxWindow::GTKHandleRealized(); // a child window's, not the top-level window's
}

CChildFrame::CChildFrame(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent,
                         const wxString& title)
    : CDocChildFrameBase(doc, view, parent, wxID_ANY, title) {}

void ActivateDocumentView(wxView* view) {
    if (!view)
        return;
    if (auto* frame = wxDynamicCast(view->GetFrame(), wxAuiMDIChildFrame))
        frame->Activate();
    view->Activate(true);
}
