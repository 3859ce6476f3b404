#pragma once

// The document templates, registered in one place: scripts, layouts, resource packages.

class wxDocManager;
class wxDocTemplate;

struct DocTemplates {
    wxDocTemplate* script = nullptr; // template 103, ".lua"
    wxDocTemplate* ui = nullptr;     // template 101, ".ui"
    wxDocTemplate* assets = nullptr; // template 102, ".rc"
};

// Creates and registers the templates in the order script, layout, resource package.
DocTemplates RegisterDocTemplates(wxDocManager* manager);
