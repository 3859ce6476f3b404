#include "platform/command_ids.h"

#include <wx/defs.h>

namespace {

struct IdPair {
    int windowsId;
    int wxId;
};

// Commands above wx's limit take ids from wxID_HIGHEST on.
constexpr IdPair kIds[] = {
    {ID_FILE_NEW, wxID_NEW},
    {ID_FILE_OPEN, wxID_OPEN},
    {ID_FILE_CLOSE, wxID_CLOSE},
    {ID_FILE_SAVE, wxID_SAVE},
    {ID_FILE_PRINT, wxID_PRINT},
    {ID_FILE_PAGE_SETUP, wxID_PAGE_SETUP},
    {ID_EDIT_CLEAR, wxID_CLEAR},
    {ID_EDIT_COPY, wxID_COPY},
    {ID_EDIT_CUT, wxID_CUT},
    {ID_EDIT_PASTE, wxID_PASTE},
    {ID_EDIT_SELECT_ALL, wxID_SELECTALL},
    {ID_EDIT_UNDO, wxID_UNDO},
    {ID_EDIT_REDO, wxID_REDO},
    {ID_APP_ABOUT, wxID_ABOUT},
    {ID_APP_EXIT, wxID_EXIT},
    {ID_HELP_FINDER, wxID_HELP},
    {ID_NEXT_PANE, wxID_HIGHEST + 1},
    {ID_PREV_PANE, wxID_HIGHEST + 2},
    {ID_VIEW_TOOLBAR, wxID_HIGHEST + 3},
    {ID_VIEW_STATUS_BAR, wxID_HIGHEST + 4},
    {ID_CONNECT_DEVICE, wxID_HIGHEST + 5},
    {ID_DISCONNECT_DEVICE, wxID_HIGHEST + 6},
    {ID_RESET_LAYOUT, wxID_HIGHEST + 7},
    {ID_NEW_PROJECT, wxID_HIGHEST + 8},
    {ID_OPEN_PROJECT, wxID_HIGHEST + 9},
    {ID_DEVICE_SNAPSHOT, wxID_HIGHEST + 10},
    {ID_GOTO_LINE, wxID_HIGHEST + 11},
    {ID_FIND, wxID_HIGHEST + 12},
    {ID_COMMENT_LINES, wxID_HIGHEST + 13},
    {ID_FORMAT_CODE, wxID_HIGHEST + 14},
    {ID_DONATE, wxID_HIGHEST + 15},
    {ID_CLOSE_OTHERS, wxID_HIGHEST + 16},
    {ID_OPEN_CONTAINING_FOLDER, wxID_HIGHEST + 17},
};

} // namespace

// User toolbars: ten consecutive ids after the table's.
constexpr int kUserToolbarWxFirst = wxID_HIGHEST + 40;

int WxId(int windowsId) {
    if (windowsId >= ID_VIEW_USER_TOOLBAR_FIRST && windowsId <= ID_VIEW_USER_TOOLBAR_LAST)
        return kUserToolbarWxFirst + windowsId - ID_VIEW_USER_TOOLBAR_FIRST;
    for (const IdPair& pair : kIds)
        if (pair.windowsId == windowsId)
            return pair.wxId;
    return windowsId > 0 && windowsId <= 32767 ? windowsId : wxID_NONE;
}

int WindowsId(int wxId) {
    if (wxId >= kUserToolbarWxFirst &&
        wxId <= kUserToolbarWxFirst + ID_VIEW_USER_TOOLBAR_LAST - ID_VIEW_USER_TOOLBAR_FIRST)
        return ID_VIEW_USER_TOOLBAR_FIRST + wxId - kUserToolbarWxFirst;
    for (const IdPair& pair : kIds)
        if (pair.wxId == wxId)
            return pair.windowsId;
    return wxId;
}
