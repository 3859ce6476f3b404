#include "platform/doc_child_frame.h"

CDocChildFrameBase::CDocChildFrameBase(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent,
                                       wxWindowID id, const wxString& title) {
    Create(doc, view, parent, id, title);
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
