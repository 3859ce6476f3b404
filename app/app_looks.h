#pragma once

// The application looks (the ID_VIEW_APPLOOK_* commands): docking art, toolbar art and tab art
// per look.

class wxAuiManager;
class wxAuiNotebook;
class wxAuiToolBar;

constexpr int kDefaultAppLook = 214;

// Applies the look to the docking art, every toolbar and notebook pane of the manager, and the
// document tabs. Ids outside 210-218 get the Office 2007 scheme in its default (blue) style.
void ApplyAppLook(int look, wxAuiManager& manager, wxAuiNotebook* documents);
// The look's docking and tab art alone, for a frame not yet laid out whose toolbars were made
// in the look: the first layout is then the look's.
void ApplyAppLookArt(int look, wxAuiManager& manager, wxAuiNotebook* documents);
// A toolbar made after the look was applied (a user toolbar) gets the look's art.
void ApplyAppLookToToolBar(int look, wxAuiToolBar* toolbar);
bool IsKnownAppLook(int look);
