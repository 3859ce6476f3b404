#pragma once

// The program's document manager: wx's, with a document-type chooser that shows every template
// without scrolling.

#include <wx/docview.h>

class CDocManager : public wxDocManager {
public:
    wxDocTemplate* SelectDocumentType(wxDocTemplate** templates, int noTemplates,
                                      bool sort = false) override;
};

// Loads the class library's own Simplified Chinese texts (stock buttons, its dialogs, the names
// of new documents) from the catalogue the system installs; the program's own texts are Chinese.
// False when the catalogue is not installed: those texts then stay English.
bool LoadClassLibraryTranslations();
