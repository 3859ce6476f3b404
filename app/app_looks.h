#pragma once

// The application looks (commands 210-218) as wxAUI colour schemes.

class wxAuiManager;
class wxAuiNotebook;

constexpr int kDefaultAppLook = 214;

// Applies the look to the docking art and the document tabs. Ids outside 210-218 get the
// Office 2007 scheme in its default (blue) style.
void ApplyAppLook(int look, wxAuiManager& manager, wxAuiNotebook* documents);
bool IsKnownAppLook(int look);
