#include "platform/doc_child_frame.h"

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
