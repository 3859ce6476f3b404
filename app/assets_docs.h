#pragma once

// The resource-package document (".rc") and its view in a minimal form until the package editor
// joins: the frame shows which package is open.

#include <wx/docview.h>

class CAssetsDoc : public wxDocument {
protected:
    bool DoOpenDocument(const wxString& file) override;
    bool DoSaveDocument(const wxString& file) override;
    wxDECLARE_DYNAMIC_CLASS(CAssetsDoc);
};

class CAssetsView : public wxView {
public:
    bool OnCreate(wxDocument* doc, long flags) override;
    bool OnClose(bool deleteWindow) override;
    void OnDraw(wxDC*) override {}
    wxDECLARE_DYNAMIC_CLASS(CAssetsView);
};
