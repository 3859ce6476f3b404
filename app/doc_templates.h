#pragma once

// The document templates, registered in one place: scripts, layouts, resource packages.

class wxDocManager;
class wxDocTemplate;

struct DocTemplates {
    wxDocTemplate* script = nullptr; // scripts, ".lua"
    wxDocTemplate* ui = nullptr;     // layouts, ".ui"
    wxDocTemplate* assets = nullptr; // resource packages, ".rc"
};

// Creates and registers the templates in the order script, layout, resource package.
DocTemplates RegisterDocTemplates(wxDocManager* manager);
