#pragma once

// The resource-package document (".rc") and its frame. The document never reads or writes the
// package: its view changes the archive on disk at once, and shows it again when another program
// changed it (CDiskDocument).

#include "platform/disk_document.h"
#include "platform/doc_child_frame.h"

class CAssetsDoc : public CDiskDocument {
public:
    // Writes nothing: with a path it clears the modified flag and succeeds; without one it fails.
    bool OnSaveDocument(const wxString& file) override;

protected:
    // Opening reads nothing; it only needs a readable file.
    bool DoOpenDocument(const wxString& file) override;
    bool DoSaveDocument(const wxString&) override { return true; }
    // The views list the package again.
    bool ReloadFromDisk() override;
    // Nothing is kept but in the package.
    bool HoldsContent() const override { return false; }

    wxDECLARE_DYNAMIC_CLASS(CAssetsDoc);
};

// The package's tab in the main frame's document area.
class CAssetsFrameWnd : public CDocChildFrameBase {
public:
    CAssetsFrameWnd(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent);
};
