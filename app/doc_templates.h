#pragma once

// The document templates, registered in one place: scripts, layouts, resource packages.

#include "platform/shell_doc_template.h"

class IShell;
class wxDocManager;

struct DocTemplates {
    CShellDocTemplate* script = nullptr; // scripts, ".lua"
    CShellDocTemplate* ui = nullptr;     // layouts, ".ui"
    CShellDocTemplate* assets = nullptr; // resource packages, ".rc"

    // The shell handed to the documents and views made from now on (null once it is gone).
    void SetShell(IShell* shell) const;
    wxDocTemplate* OfKind(int kind) const;
};

// Creates and registers the templates in the order script, layout, resource package.
DocTemplates RegisterDocTemplates(wxDocManager* manager);
