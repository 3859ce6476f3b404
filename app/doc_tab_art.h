#pragma once

// Tab art of the document area: the look's tab drawing plus the document list at the tab
// area's edge, a drop-down of the open documents that ends with the windows dialog command.

#include <memory>

#include <wx/aui/tabart.h>

class wxMenu;

// The drop-down: one check item per page (the active one checked), a separator, then
// "窗口(&W)..." (ID_WINDOW_MANAGER). Item i is page i.
std::unique_ptr<wxMenu> CreateDocumentListMenu(const wxAuiNotebookPageArray& pages, int active);

// Shows the drop-down under the tab control and returns the chosen page, or -1. Choosing the
// windows dialog queues ID_WINDOW_MANAGER to the main window.
int ShowDocumentList(wxWindow* tabs, const wxAuiNotebookPageArray& pages, int active);

// Simple (flat) or generic (rounded, gradient) tab art with the document list.
wxAuiTabArt* CreateDocumentTabArt(bool simple);
