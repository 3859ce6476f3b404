#pragma once

// Menus of the main frame as code: the menu bar, the document tabs' context menu and the main
// accelerator table.

class wxMenuBar;
class wxMenu;
class wxAcceleratorTable;

// Ids of the "工具栏和停靠窗口" entries (no Windows ids: the class library made that list).
constexpr int kPaneToggleToolbar = 6200;
constexpr int kPaneToggleFileView = 6201;
constexpr int kPaneToggleOutput = 6202;
constexpr int kPaneToggleToolHelp = 6203;
constexpr int kPaneToggleToolBox = 6204;

wxMenuBar* CreateMainMenuBar();
wxMenu* CreateTabContextMenu();
wxAcceleratorTable CreateMainAccelerators();
