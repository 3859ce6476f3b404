#include "app/main_menu.h"

#include <wx/accel.h>
#include <wx/menu.h>

#include <gtk/gtk.h>

#include "platform/command_ids.h"
#include "app/command_prompts.h"

namespace {

wxString T(const char* utf8) {
    return wxString::FromUTF8(utf8);
}

// The help string is the command's status prompt, which the frame shows while the item is
// highlighted.
wxMenuItem* Append(wxMenu* menu, int windowsId, const wxString& text,
                   wxItemKind kind = wxITEM_NORMAL) {
    return menu->Append(WxId(windowsId), text, wxString::FromUTF8(CommandStatusText(windowsId)),
                        kind);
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
    Append(menu, ID_NEW_PROJECT, T("新建项目(&N)"));
    Append(menu, ID_OPEN_PROJECT, T("打开项目(&O)..."));
    Append(menu, ID_APP_EXIT, T("退出应用(&X)\tCtrl+Q"));
    return menu;
}

wxMenu* EditMenu() {
    auto* menu = new wxMenu;
    Append(menu, ID_EDIT_REDO, T("重做(&R)\tCtrl+Y"));
    Append(menu, ID_EDIT_UNDO, T("撤消(&U)\tCtrl+Z"));
    Append(menu, ID_EDIT_CUT, T("剪切(&T)\tCtrl+X"));
    Append(menu, ID_EDIT_COPY, T("复制(&C)\tCtrl+C"));
    Append(menu, ID_EDIT_PASTE, T("粘贴(&P)\tCtrl+V"));
    return menu;
}

wxMenu* ViewMenu() {
    auto* menu = new wxMenu;
    auto* panes = new wxMenu;
    panes->AppendCheckItem(kPaneToggleToolbar, T("标准"));
    panes->AppendCheckItem(kPaneToggleFileView, T("文件视图"));
    panes->AppendCheckItem(kPaneToggleOutput, T("输出"));
    panes->AppendCheckItem(kPaneToggleToolHelp, T("常用命令"));
    panes->AppendCheckItem(kPaneToggleToolBox, T("UI工具箱"));
    panes->AppendSeparator();
    Append(panes, ID_VIEW_CUSTOMIZE, T("自定义..."));
    menu->AppendSubMenu(panes, T("工具栏和停靠窗口(&T)"));
    Append(menu, ID_VIEW_STATUS_BAR, T("状态栏(&S)"), wxITEM_CHECK);
    auto* looks = new wxMenu;
    wxMenuItem* first =
        Append(looks, ID_VIEW_APPLOOK_WIN_2000, T("Windows 2000(&2)"), wxITEM_RADIO);
    Append(looks, ID_VIEW_APPLOOK_OFF_XP, T("Office XP(&X)"), wxITEM_RADIO);
    Append(looks, ID_VIEW_APPLOOK_WIN_XP, T("Windows XP(&W)"), wxITEM_RADIO);
    Append(looks, ID_VIEW_APPLOOK_OFF_2003, T("Office 2003(&3)"), wxITEM_RADIO);
    Append(looks, ID_VIEW_APPLOOK_VS_2005, T("Visual Studio.NET 2005(&5)"), wxITEM_RADIO);
    auto* office2007 = new wxMenu;
    JoinRadioGroup(
        first,
        {Append(office2007, ID_VIEW_APPLOOK_OFF_2007_BLUE, T("蓝色样式(&B)"), wxITEM_RADIO),
         Append(office2007, ID_VIEW_APPLOOK_OFF_2007_BLACK, T("黑色样式(&L)"), wxITEM_RADIO),
         Append(office2007, ID_VIEW_APPLOOK_OFF_2007_SILVER, T("银色样式(&S)"), wxITEM_RADIO),
         Append(office2007, ID_VIEW_APPLOOK_OFF_2007_AQUA, T("水绿色样式(&A)"), wxITEM_RADIO)});
    looks->AppendSubMenu(office2007, T("Office 2007(&7)"));
    menu->AppendSubMenu(looks, T("应用程序外观(&A)"));
    Append(menu, ID_RESET_LAYOUT, T("恢复初始布局"));
    return menu;
}

wxMenu* DeviceMenu() {
    auto* menu = new wxMenu;
    // No keys: Ctrl+C copies.
    Append(menu, ID_CONNECT_DEVICE, T("连接设备(&C)"));
    Append(menu, ID_DISCONNECT_DEVICE, T("断开设备(&B)"));
    return menu;
}

wxMenu* MoreMenu() {
    auto* menu = new wxMenu;
    Append(menu, ID_DONATE, T("捐助(&H)..."));
    Append(menu, ID_APP_ABOUT, T("关于(&A)..."));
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
    Append(menu, ID_FILE_SAVE, T("保存(&S)\tCtrl+S"));
    Append(menu, ID_FILE_CLOSE, T("关闭\tCtrl+W"));
    Append(menu, ID_CLOSE_OTHERS, T("除此之外全部关闭"));
    Append(menu, ID_OPEN_CONTAINING_FOLDER, T("打开所在位置"));
    return menu;
}

wxAcceleratorTable CreateMainAccelerators() {
    struct Key {
        int flags;
        int code;
        int command;
    };
    // Ctrl+Q, Ctrl+W and Ctrl+F4 (quit, close the document) stand here too, beside the keys of
    // the design's table, so that the keys the menus show work wherever the focus is: GTK gives
    // a focused editor a key before the menus' own accelerators.
    const Key keys[] = {
        {wxACCEL_CTRL, 'K', ID_COMMENT_LINES},      {wxACCEL_CTRL, 'C', ID_EDIT_COPY},
        {wxACCEL_CTRL, WXK_INSERT, ID_EDIT_COPY},   {wxACCEL_SHIFT, WXK_DELETE, ID_EDIT_CUT},
        {wxACCEL_CTRL, 'X', ID_EDIT_CUT},           {wxACCEL_CTRL, 'F', ID_FIND},
        {wxACCEL_CTRL, 'G', ID_GOTO_LINE},          {wxACCEL_CTRL, 'V', ID_EDIT_PASTE},
        {wxACCEL_SHIFT, WXK_INSERT, ID_EDIT_PASTE}, {wxACCEL_CTRL, 'Y', ID_EDIT_REDO},
        {wxACCEL_CTRL, 'L', ID_FORMAT_CODE},        {wxACCEL_ALT, WXK_BACK, ID_EDIT_UNDO},
        {wxACCEL_CTRL, 'Z', ID_EDIT_UNDO},          {wxACCEL_CTRL, 'N', ID_FILE_NEW},
        {wxACCEL_CTRL, 'O', ID_FILE_OPEN},          {wxACCEL_CTRL, 'P', ID_FILE_PRINT},
        {wxACCEL_CTRL, 'S', ID_FILE_SAVE},          {wxACCEL_NORMAL, WXK_F6, ID_NEXT_PANE},
        {wxACCEL_SHIFT, WXK_F6, ID_PREV_PANE},      {wxACCEL_CTRL, 'Q', ID_APP_EXIT},
        {wxACCEL_CTRL, 'W', ID_FILE_CLOSE},         {wxACCEL_CTRL, WXK_F4, ID_FILE_CLOSE},
    };
    std::vector<wxAcceleratorEntry> entries;
    for (const Key& key : keys)
        entries.emplace_back(key.flags, key.code, WxId(key.command));
    return wxAcceleratorTable(static_cast<int>(entries.size()), entries.data());
}
