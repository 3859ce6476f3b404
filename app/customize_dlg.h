#pragma once

// The customise dialog ("自定义...", ID_VIEW_CUSTOMIZE): show or hide toolbars, create, rename and
// delete user toolbars, reset the standard toolbar, and add or remove commands, chosen by menu
// group.

#include <vector>

#include <wx/dialog.h>

#include "app/toolbar_set.h"

class wxButton;
class wxCheckListBox;
class wxChoice;
class wxListBox;
class wxNotebook;
class wxTextCtrl;

class CCustomizeDlg : public wxDialog {
public:
    CCustomizeDlg(wxWindow* parent, ToolbarSet& toolbars, const wxMenuBar* menus);

    // The controls, for the window tests and the buttons' handlers alike.
    wxNotebook* GetPages() const { return m_pages; }
    wxCheckListBox* GetToolbarList() const { return m_toolbarList; }
    wxTextCtrl* GetNameField() const { return m_name; }
    wxListBox* GetGroupList() const { return m_groups; }
    wxListBox* GetCommandList() const { return m_commands; }
    wxChoice* GetTargetChoice() const { return m_target; }
    wxListBox* GetButtonList() const { return m_buttons; }
    wxButton* GetButton(const char* label) const;

    void OnNewToolbar();
    void OnRenameToolbar();
    void OnDeleteToolbar();
    void OnResetToolbar();
    void OnAddCommand();
    void OnRemoveCommand();

private:
    wxWindow* CreateToolbarsPage();
    wxWindow* CreateCommandsPage();
    void FillToolbars();
    void FillCommands();
    void FillButtons();
    int SelectedToolbarId() const; // on the toolbars page
    int TargetToolbarId() const;   // on the commands page
    void UpdateButtons();

    ToolbarSet& m_set;
    std::vector<CommandGroup> m_groupDefs;
    wxNotebook* m_pages = nullptr;
    wxCheckListBox* m_toolbarList = nullptr;
    wxTextCtrl* m_name = nullptr;
    wxListBox* m_groups = nullptr;
    wxListBox* m_commands = nullptr;
    wxChoice* m_target = nullptr;
    wxListBox* m_buttons = nullptr;
    std::vector<int> m_buttonCommands; // the command of each line of m_buttons
    std::vector<wxButton*> m_allButtons;
};
