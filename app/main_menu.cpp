#include "app/main_menu.h"

#include <wx/accel.h>
#include <wx/menu.h>

#include <gtk/gtk.h>

#include "platform/command_ids.h"

namespace {

wxString T(const char* utf8) {
    return wxString::FromUTF8(utf8);
}

// The help string is the command's status prompt, which the frame shows while the item is
// highlighted.
wxMenuItem* Append(wxMenu* menu, int command, wxItemKind kind = wxITEM_NORMAL) {
    return menu->Append(WxId(command), T(CommandMenuText(command).c_str()),
                        T(CommandStatusText(command).c_str()), kind);
}

// The nine looks are one radio group although four of them sit in a sub-menu: GTK keeps a
// group per menu, so the sub-menu's items join the first group's list.
void JoinRadioGroup(wxMenuItem* first, std::initializer_list<wxMenuItem*> items) {
    auto* group = GTK_RADIO_MENU_ITEM(first->GetMenuItem());
    for (wxMenuItem* item : items)
        gtk_radio_menu_item_join_group(GTK_RADIO_MENU_ITEM(item->GetMenuItem()), group);
}

wxMenu* FileMenu() {
    auto* menu = new wxMenu;
    // Ctrl+N and Ctrl+O make and open documents (see the accelerators), not projects: an item
    // shows only a key that runs it.
    Append(menu, ID_NEW_PROJECT);
    Append(menu, ID_OPEN_PROJECT);
    Append(menu, ID_APP_EXIT);
    return menu;
}

wxMenu* EditMenu() {
    auto* menu = new wxMenu;
    Append(menu, ID_EDIT_REDO);
    Append(menu, ID_EDIT_UNDO);
    Append(menu, ID_EDIT_CUT);
    Append(menu, ID_EDIT_COPY);
    Append(menu, ID_EDIT_PASTE);
    return menu;
}

wxMenu* ViewMenu() {
    auto* menu = new wxMenu;
    auto* panes = new wxMenu;
    Append(panes, kPaneToggleToolbar, wxITEM_CHECK);
    Append(panes, kPaneToggleFileView, wxITEM_CHECK);
    Append(panes, kPaneToggleOutput, wxITEM_CHECK);
    Append(panes, kPaneToggleToolHelp, wxITEM_CHECK);
    Append(panes, kPaneToggleToolBox, wxITEM_CHECK);
    panes->AppendSeparator();
    Append(panes, ID_VIEW_CUSTOMIZE);
    menu->AppendSubMenu(panes, T("工具栏和停靠窗口(&T)"));
    Append(menu, ID_VIEW_STATUS_BAR, wxITEM_CHECK);
    auto* looks = new wxMenu;
    wxMenuItem* first = Append(looks, ID_VIEW_APPLOOK_WIN_2000, wxITEM_RADIO);
    Append(looks, ID_VIEW_APPLOOK_OFF_XP, wxITEM_RADIO);
    Append(looks, ID_VIEW_APPLOOK_WIN_XP, wxITEM_RADIO);
    Append(looks, ID_VIEW_APPLOOK_OFF_2003, wxITEM_RADIO);
    Append(looks, ID_VIEW_APPLOOK_VS_2005, wxITEM_RADIO);
    auto* office2007 = new wxMenu;
    JoinRadioGroup(first, {Append(office2007, ID_VIEW_APPLOOK_OFF_2007_BLUE, wxITEM_RADIO),
                           Append(office2007, ID_VIEW_APPLOOK_OFF_2007_BLACK, wxITEM_RADIO),
                           Append(office2007, ID_VIEW_APPLOOK_OFF_2007_SILVER, wxITEM_RADIO),
                           Append(office2007, ID_VIEW_APPLOOK_OFF_2007_AQUA, wxITEM_RADIO)});
    looks->AppendSubMenu(office2007, T("Office 2007(&7)"));
    menu->AppendSubMenu(looks, T("应用程序外观(&A)"));
    Append(menu, ID_RESET_LAYOUT);
    return menu;
}

wxMenu* DeviceMenu() {
    auto* menu = new wxMenu;
    // No keys: Ctrl+C copies.
    Append(menu, ID_CONNECT_DEVICE);
    Append(menu, ID_DISCONNECT_DEVICE);
    return menu;
}

wxMenu* MoreMenu() {
    auto* menu = new wxMenu;
    Append(menu, ID_DONATE);
    Append(menu, ID_APP_ABOUT);
    return menu;
}

} // namespace

wxMenuBar* CreateMainMenuBar() {
    auto* bar = new wxMenuBar;
    bar->Append(FileMenu(), T("文件(&F)"));
    bar->Append(EditMenu(), T("编辑(&E)"));
    bar->Append(ViewMenu(), T("视图(&V)"));
    bar->Append(DeviceMenu(), T("设备(&D)"));
    bar->Append(MoreMenu(), T("更多(&M)"));
    return bar;
}

wxMenu* CreateTabContextMenu() {
    auto* menu = new wxMenu;
    Append(menu, ID_FILE_SAVE);
    Append(menu, ID_FILE_CLOSE);
    Append(menu, ID_CLOSE_OTHERS);
    Append(menu, ID_OPEN_CONTAINING_FOLDER);
    return menu;
}

wxAcceleratorTable CreateMainAccelerators() {
    // The keys the menus show stand here too, so that they work wherever the focus is: GTK gives
    // a focused editor a key before the menus' own accelerators.
    std::vector<wxAcceleratorEntry> entries;
    for (const CommandKey& key : MainCommandKeys())
        entries.emplace_back(key.flags, key.code, WxId(key.command));
    return wxAcceleratorTable(static_cast<int>(entries.size()), entries.data());
}
