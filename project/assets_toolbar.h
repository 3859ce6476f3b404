#pragma once

// The button bar above the resource-package list, and the commands of the package view.

#include <vector>

#include <wx/panel.h>

#include "platform/command_ids.h"

class wxButton;

// Commands the bar and the list's context menu send to the view.
constexpr int ID_RES_ADD_FILES = 257;
constexpr int ID_RES_DELETE_FILES = 258;
constexpr int ID_RES_DELETE_ALL = 259;
constexpr int ID_RES_EXTRACT_FILES = 260;
constexpr int ID_RES_LARGE_ICONS = 261;
constexpr int ID_RES_SMALL_ICONS = 262;
constexpr int ID_RES_DETAILS = 263;
constexpr int ID_RES_EXTRACT_ALL = 264;

// The resource list's context menu and its items; they run the same operations as the buttons.
constexpr int IDR_RES_MENU = 351;
constexpr int ID_RES_MENU_ADD_FILES = 32826;
constexpr int ID_RES_MENU_DELETE_FILES = 32818;
constexpr int ID_RES_MENU_DELETE_ALL = 32820;
constexpr int ID_RES_MENU_EXTRACT_FILES = 32822;
constexpr int ID_RES_MENU_EXTRACT_ALL = 32827;

// The list control's id.
inline const int IDC_RES_LIST = ReserveWxIds(1);

// The wx id of a context-menu command: the id of the button with the same operation (the menu's
// own ids exceed wx's limit). Other ids map to themselves.
int ResMenuWxId(int windowsId);

// A row of buttons; a click is posted on to `target` as a menu command with the button's id.
class CResToolBar : public wxPanel {
public:
    CResToolBar(wxWindow* parent, wxEvtHandler* target);

    const std::vector<wxButton*>& GetButtons() const { return m_buttons; }

private:
    void OnSize(wxSizeEvent& event);
    void OnButton(wxCommandEvent& event);

    wxEvtHandler* m_target;
    std::vector<wxButton*> m_buttons; // children: freed with the bar
};
