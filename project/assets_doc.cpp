#include "project/assets_doc.h"

#include <wx/filename.h>

wxIMPLEMENT_DYNAMIC_CLASS(CAssetsDoc, wxDocument);

bool CAssetsDoc::OnSaveDocument(const wxString& file) {
    if (file.empty())
        return false;
    Modify(false);
    SetDocumentSaved(true);
    return true;
}

bool CAssetsDoc::ReloadFromDisk() {
    UpdateAllViews();
    return true;
}

bool CAssetsDoc::DoOpenDocument(const wxString& file) {
    return wxFileName::FileExists(file) && wxFileName::IsFileReadable(file);
}

CAssetsFrameWnd::CAssetsFrameWnd(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent)
    : CDocChildFrameBase(doc, view, parent, wxID_ANY, doc->GetUserReadableName()) {}
