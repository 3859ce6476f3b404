#pragma once

// The program's document manager: wx's, with a document-type chooser that shows every template
// without scrolling, and its open chooser asked of the application's dialogs.

#include <functional>
#include <string>

#include <wx/docview.h>

class IDialogs;

class CDocManager : public wxDocManager {
public:
    // dialogs: the application's dialogs at the time of asking.
    explicit CDocManager(std::function<IDialogs&()> dialogs) : m_dialogs(std::move(dialogs)) {}

    // A document is known by the canonical path of its file (CanonicalPath): opened through a
    // link or "..", the open one comes forward.
    wxDocument* CreateDocument(const wxString& path, long flags = 0) override;
    wxDocTemplate* SelectDocumentType(wxDocTemplate** templates, int noTemplates,
                                      bool sort = false) override;
    // Opening: the first file chosen and its template (by its extension); none when cancelled
    // or when no template takes a file (the user is told of each). The other files chosen open
    // after it, each in a tab of its own.
    wxDocTemplate* SelectDocumentPath(wxDocTemplate** templates, int noTemplates, wxString& path,
                                      long flags, bool save = false) override;

private:
    void RefuseFile(const std::string& file, wxDocTemplate** templates, int noTemplates);

    std::function<IDialogs&()> m_dialogs;
};

// Loads the class library's own Simplified Chinese texts (stock buttons, its dialogs, the names
// of new documents) from the catalogue the system installs; the program's own texts are Chinese.
// False when the catalogue is not installed: those texts then stay English.
bool LoadClassLibraryTranslations();
