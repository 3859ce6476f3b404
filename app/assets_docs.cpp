#include "app/assets_docs.h"

#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/child_frame.h"

wxIMPLEMENT_DYNAMIC_CLASS(CAssetsDoc, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CAssetsView, wxView);

namespace {

// The frame of resource packages.
class CAssetsFrameWnd : public CDocChildFrameBase {
public:
    CAssetsFrameWnd(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent)
        : CDocChildFrameBase(doc, view, parent, wxID_ANY, doc->GetUserReadableName()) {}
};

} // namespace

bool CAssetsDoc::DoOpenDocument(const wxString& file) {
    return wxFileName::FileExists(file);
}

bool CAssetsDoc::DoSaveDocument(const wxString& file) {
    return wxFileName::FileExists(file);
}

bool CAssetsView::OnCreate(wxDocument* doc, long) {
    wxAuiMDIParentFrame* parent = GetDocumentParentFrame();
    if (!parent)
        return false;
    auto* frame = new CAssetsFrameWnd(doc, this, parent);
    auto* label = new wxStaticText(frame, wxID_ANY, doc->GetFilename());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(label, 0, wxALL, 8);
    frame->SetSizer(sizer);
    SetFrame(frame);
    frame->Show(true);
    return true;
}

bool CAssetsView::OnClose(bool deleteWindow) {
    if (!wxView::OnClose(deleteWindow))
        return false;
    Activate(false);
    if (deleteWindow && GetFrame()) {
        GetFrame()->Destroy();
        SetFrame(nullptr);
    }
    return true;
}
