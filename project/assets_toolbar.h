#pragma once

// The button bar above the resource-package list, and the commands of the package view.

#include <vector>

#include <wx/panel.h>

#include "platform/command_ids.h"

class wxButton;

// Commands the bar and the list's context menu send to the view: a block of wx ids in the bar's
// order.
inline const int ID_RES_FIRST = ReserveWxIds(8);
inline const int ID_RES_ADD_FILES = ID_RES_FIRST;
inline const int ID_RES_DELETE_FILES = ID_RES_FIRST + 1;
inline const int ID_RES_DELETE_ALL = ID_RES_FIRST + 2;
inline const int ID_RES_EXTRACT_FILES = ID_RES_FIRST + 3;
inline const int ID_RES_LARGE_ICONS = ID_RES_FIRST + 4;
inline const int ID_RES_SMALL_ICONS = ID_RES_FIRST + 5;
inline const int ID_RES_DETAILS = ID_RES_FIRST + 6;
inline const int ID_RES_EXTRACT_ALL = ID_RES_FIRST + 7;

// The list control's id.
inline const int IDC_RES_LIST = ReserveWxIds(1);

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
