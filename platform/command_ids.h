#pragma once

// The program's commands. Each is one row of the table in command_ids.cpp: its name (below), its
// wx id, its menu label, its prompt and its keys. A command is named by an int: the Windows number
// where the profile keeps it (the customised toolbars list the commands they hold, the stored
// application look names one of the looks), else a number of our own above every Windows number.
// Windows reach wx through WxId(): wx's stock id for the class library's commands, else an id
// the row's place in the table gives.

#include <string>
#include <vector>

// --- Commands the profile keeps: their Windows numbers, never to change ----------------------

constexpr int ID_FILE_CLOSE = 57602;
constexpr int ID_FILE_SAVE = 57603;
constexpr int ID_FILE_PRINT = 57607;
constexpr int ID_EDIT_COPY = 57634;
constexpr int ID_EDIT_CUT = 57635;
constexpr int ID_EDIT_PASTE = 57637;
constexpr int ID_EDIT_UNDO = 57643;
constexpr int ID_EDIT_REDO = 57644;
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_APP_EXIT = 57665;
constexpr int ID_HELP_FINDER = 57670;
constexpr int ID_VIEW_TOOLBAR = 59392;
constexpr int ID_VIEW_STATUS_BAR = 59393;
// User-defined toolbars, up to ten: the profile's group of each is named after its number.
constexpr int ID_VIEW_USER_TOOLBAR_FIRST = 59432;
constexpr int ID_VIEW_USER_TOOLBAR_LAST = 59441;
constexpr int ID_VIEW_CUSTOMIZE = 126;
constexpr int ID_WINDOW_MANAGER = 131;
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
constexpr int ID_DONATE = 32854;

// --- Commands nothing stores ------------------------------------------------------------------

enum : int {
    ID_FILE_NEW = 0x10000,
    ID_FILE_OPEN,
    ID_FILE_PAGE_SETUP,
    ID_EDIT_CLEAR,
    ID_EDIT_SELECT_ALL,
    ID_NEXT_PANE,
    ID_PREV_PANE,
    // The code view's commands.
    ID_GOTO_LINE,
    ID_FIND,
    ID_COMMENT_LINES,
    ID_UNCOMMENT_LINES,
    ID_FORMAT_TEXT,
    // The document tabs' context menu.
    ID_CLOSE_OTHERS,
    ID_OPEN_CONTAINING_FOLDER,
    // The switches of the "工具栏和停靠窗口" menu, in this order.
    kPaneToggleToolbar,
    kPaneToggleFileView,
    kPaneToggleOutput,
    kPaneToggleToolHelp,
    kPaneToggleToolBox,
};

// The wx id of a command. Ids that are no command map to themselves when wx accepts them, else
// to wxID_NONE.
int WxId(int command);
// The command of a wx id, or the id itself when it is none.
int CommandOf(int wxId);

// The first of `count` consecutive wx ids for a window's own menu items, which no command and no
// other block takes. Call once per block (keep the result in a static).
int ReserveWxIds(int count);

// The menu text of a command: its label, then "\t" and its key when it has one; empty for a
// command that no menu shows.
std::string CommandMenuText(int command);
// The prompt of a command: the status bar text shown while the pointer is over its menu item or
// toolbar button, then "\n" and the button's tooltip. Empty for commands without one.
std::string CommandPrompt(int command);
// The status bar part (before "\n") and the tooltip part (after it; the status text when none).
std::string CommandStatusText(int command);
std::string CommandToolTip(int command);

// A key of the main frame's accelerator table: wxACCEL_* flags, a key code and the command.
struct CommandKey {
    int flags;
    int code;
    int command;
};
// Every key of the main frame's table: the keys the commands show, and the further keys some
// have. Keys the code view handles itself are not among them.
std::vector<CommandKey> MainCommandKeys();
