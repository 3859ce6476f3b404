#pragma once

// Command ids of the Windows design, kept under their own names. wx asserts on ids above 32767,
// so every command id reaches wx through WxId(); the Windows numbers stay where they are stored
// or compared (the toolbar customisation works in them). Private messages are typed calls
// (platform/window_message.h), not numbers.

// Commands of the class library's own range.
constexpr int ID_FILE_NEW = 57600;
constexpr int ID_FILE_OPEN = 57601;
constexpr int ID_FILE_CLOSE = 57602;
constexpr int ID_FILE_SAVE = 57603;
constexpr int ID_FILE_PRINT = 57607;
constexpr int ID_FILE_PAGE_SETUP = 57609;
constexpr int ID_EDIT_CLEAR = 57632;
constexpr int ID_EDIT_COPY = 57634;
constexpr int ID_EDIT_CUT = 57635;
constexpr int ID_EDIT_PASTE = 57637;
constexpr int ID_EDIT_SELECT_ALL = 57642;
constexpr int ID_EDIT_UNDO = 57643;
constexpr int ID_EDIT_REDO = 57644;
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_APP_EXIT = 57665;
constexpr int ID_HELP_FINDER = 57670;
constexpr int ID_NEXT_PANE = 57680;
constexpr int ID_PREV_PANE = 57681;
constexpr int ID_VIEW_TOOLBAR = 59392;
constexpr int ID_VIEW_STATUS_BAR = 59393;
// User-defined toolbars, up to ten.
constexpr int ID_VIEW_USER_TOOLBAR_FIRST = 59432;
constexpr int ID_VIEW_USER_TOOLBAR_LAST = 59441;

// The program's own commands.
constexpr int ID_VIEW_CUSTOMIZE = 126;
constexpr int ID_WINDOW_MANAGER = 131;
constexpr int ID_VIEW_FILEVIEW = 133;
constexpr int ID_VIEW_OUTPUTWND = 149;
constexpr int ID_SAVE_ALL = 157;
constexpr int ID_RUN_SCRIPT = 158;
constexpr int ID_STOP_SCRIPT = 159;
constexpr int ID_PUBLISH_SCRIPT = 160;
constexpr int ID_VIEW_APPLOOK_WIN_2000 = 210;
constexpr int ID_VIEW_APPLOOK_OFF_XP = 211;
constexpr int ID_VIEW_APPLOOK_WIN_XP = 212;
constexpr int ID_VIEW_APPLOOK_OFF_2003 = 213;
constexpr int ID_VIEW_APPLOOK_VS_2005 = 214;
constexpr int ID_VIEW_APPLOOK_OFF_2007_BLUE = 215;
constexpr int ID_VIEW_APPLOOK_OFF_2007_BLACK = 216;
constexpr int ID_VIEW_APPLOOK_OFF_2007_SILVER = 217;
constexpr int ID_VIEW_APPLOOK_OFF_2007_AQUA = 218;
constexpr int ID_CONNECT_DEVICE = 32772;
constexpr int ID_DISCONNECT_DEVICE = 32773;
constexpr int ID_RESET_LAYOUT = 32774;
constexpr int ID_NEW_PROJECT = 32778;
constexpr int ID_OPEN_PROJECT = 32780;
constexpr int ID_DEVICE_SNAPSHOT = 32794;
constexpr int ID_GOTO_LINE = 32834;
constexpr int ID_FIND = 32835;
constexpr int ID_COMMENT_LINES = 32849;
constexpr int ID_FORMAT_CODE = 32850;
constexpr int ID_DONATE = 32854;
constexpr int ID_CLOSE_OTHERS = 32865;
constexpr int ID_OPEN_CONTAINING_FOLDER = 32866;

// The wx id of a Windows command id (standard wx ids for the class library's commands, so that
// wx's own controls and stock items handle them). Ids without an entry map to themselves when
// wx accepts them, else to wxID_NONE.
int WxId(int windowsId);
// The Windows command id of a wx id, or the id itself when it has no entry.
int WindowsId(int wxId);
