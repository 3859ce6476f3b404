#pragma once

// The main frame's docking manager: wx's, with a way back for a floated pane. A floating pane's
// frame carries the window manager's title bar, whose double-click asks to maximise it; a pane
// has no use for a whole screen, so that request docks it again where it was, as a double-click
// on a floating pane's caption does on Windows.

// The manager's header first: it declares the pane info the floating frame's header uses.
#include <wx/aui/framemanager.h>

#include <wx/aui/floatpane.h>

class CDockManager : public wxAuiManager {
public:
    // Docks the floating pane of the window again, in the place it had; false when it does not
    // float.
    bool DockAgain(wxWindow* window);

protected:
    wxAuiFloatingFrame* CreateFloatingFrame(wxWindow* parent, const wxAuiPaneInfo& pane) override;
};
