// The main frame's pieces that the class library gave the Windows design: the windows dialog,
// the document list, customisation with its pane menu, and the prompts of toolbar buttons.
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/statusbr.h>

#include "app/app_looks.h"
#include "app/customize_dlg.h"
#include "app/document_switch.h"
#include "app/main_frame.h"
#include "app/main_menu.h"
#include "app/toolbar_set.h"
#include "app/window_list_dlg.h"
#include "platform/command_ids.h"
#include "platform/dialogs.h"

void CMainFrame::BindFrameExtras() {
    Bind(wxEVT_MENU, &CMainFrame::OnWindowManager, this, WxId(ID_WINDOW_MANAGER));
    Bind(wxEVT_MENU, &CMainFrame::OnViewCustomize, this, WxId(ID_VIEW_CUSTOMIZE));
    Bind(wxEVT_MENU, &CMainFrame::OnToggleUserToolbar, this, WxId(ID_VIEW_USER_TOOLBAR_FIRST),
         WxId(ID_VIEW_USER_TOOLBAR_LAST));
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& event) {
            event.Check(m_toolbars->IsShown(CommandOf(event.GetId())));
        },
        WxId(ID_VIEW_USER_TOOLBAR_FIRST), WxId(ID_VIEW_USER_TOOLBAR_LAST));
    // The pane menu: a right click on a toolbar, or on the frame's own area (pane captions,
    // grippers, the dock background).
    Bind(wxEVT_AUITOOLBAR_RIGHT_CLICK, [this](wxAuiToolBarEvent&) { ShowPaneMenu(); });
    Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent&) { ShowPaneMenu(); });
    // The document list at the tab area's edge.
    wxAuiNotebook* documents = GetClientWindow();
    documents->SetWindowStyleFlag(documents->GetWindowStyleFlag() | wxAUI_NB_WINDOWLIST_BUTTON);
    BindDocumentKeys(this);
}

void CMainFrame::OnToolbarBuilt(wxAuiToolBar* toolbar) {
    ApplyAppLookToToolBar(GetAppLook(), toolbar);
    toolbar->Bind(wxEVT_MOTION, &CMainFrame::OnToolbarMotion, this);
    toolbar->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
        event.Skip();
        if (GetStatusBar())
            GetStatusBar()->SetStatusText(wxString::FromUTF8("就绪"), 0);
    });
}

void CMainFrame::OnToolbarMotion(wxMouseEvent& event) {
    event.Skip();
    auto* toolbar = dynamic_cast<wxAuiToolBar*>(event.GetEventObject());
    wxStatusBar* status = GetStatusBar();
    if (!toolbar || !status)
        return;
    wxAuiToolBarItem* item = toolbar->FindToolByPosition(event.GetX(), event.GetY());
    wxString prompt = item ? item->GetLongHelp() : wxString();
    status->SetStatusText(prompt.empty() ? wxString::FromUTF8("就绪") : prompt, 0);
}

void CMainFrame::OnWindowManager(wxCommandEvent&) {
    CWindowListDlg dialog(this, GetDocumentManager());
    Dialogs().ShowModal(dialog);
}

void CMainFrame::OnViewCustomize(wxCommandEvent&) {
    CCustomizeDlg dialog(this, *m_toolbars, GetMenuBar());
    Dialogs().ShowModal(dialog);
    m_toolbars->RefreshViewMenu(GetMenuBar());
    UpdateCommandStates();
}

void CMainFrame::OnToggleUserToolbar(wxCommandEvent& event) {
    int id = CommandOf(event.GetId());
    m_toolbars->Show(id, !m_toolbars->IsShown(id));
}

void CMainFrame::ShowPaneMenu() {
    std::unique_ptr<wxMenu> menu = m_toolbars->CreatePaneMenu();
    PopupMenu(menu.get());
}
