#pragma once

// Menus of the main frame as code: the menu bar, the document tabs' context menu and the main
// accelerator table.

class wxMenuBar;
class wxMenu;
class wxAcceleratorTable;

wxMenuBar* CreateMainMenuBar();
wxMenu* CreateTabContextMenu();
wxAcceleratorTable CreateMainAccelerators();
