#pragma once

// The resource-package document (".rc") and its frame. The document never reads or writes the
// package: its view changes the archive on disk at once.

#include "platform/doc_child_frame.h"

class CAssetsDoc : public wxDocument {
public:
    // Writes nothing: with a path it clears the modified flag and succeeds; without one it fails.
    bool OnSaveDocument(const wxString& file) override;

protected:
    // Opening reads nothing; it only needs a readable file.
    bool DoOpenDocument(const wxString& file) override;
    bool DoSaveDocument(const wxString&) override { return true; }

    wxDECLARE_DYNAMIC_CLASS(CAssetsDoc);
};

// The package's tab in the main frame's document area.
class CAssetsFrameWnd : public CDocChildFrameBase {
public:
    CAssetsFrameWnd(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent);
};
