#include "project/assets_doc.h"

#include <wx/filename.h>

wxIMPLEMENT_DYNAMIC_CLASS(CAssetsDocNext, wxDocument);

bool CAssetsDocNext::OnSaveDocument(const wxString& file) {
    if (file.empty())
        return false;
    Modify(false);
    SetDocumentSaved(true);
    return true;
}

bool CAssetsDocNext::DoOpenDocument(const wxString& file) {
    return wxFileName::FileExists(file) && wxFileName::IsFileReadable(file);
}

CAssetsFrameWndNext::CAssetsFrameWndNext(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent)
    : CDocChildFrameBase(doc, view, parent, wxID_ANY, doc->GetUserReadableName()) {}
