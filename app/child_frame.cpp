#include "app/child_frame.h"

#include <wx/app.h>

CChildFrame::CChildFrame(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent,
                         const wxString& title)
    : CDocChildFrameBase(doc, view, parent, wxID_ANY, title) {}

wxAuiMDIParentFrame* GetDocumentParentFrame() {
    return wxDynamicCast(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxAuiMDIParentFrame);
}

void ActivateDocumentView(wxView* view) {
    if (!view)
        return;
    if (auto* frame = wxDynamicCast(view->GetFrame(), wxAuiMDIChildFrame))
        frame->Activate();
    view->Activate(true);
}
