#pragma once

#include <wx/treectrl.h>

// The tree control of the project explorer and of the function-reference pane.
class CViewTree : public wxTreeCtrl {
public:
    CViewTree(wxWindow* parent, int id, long style)
        : wxTreeCtrl(parent, id, wxDefaultPosition, wxDefaultSize, style) {}
};
