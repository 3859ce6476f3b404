#include "platform/command_ids.h"

#include <atomic>
#include <iterator>

#include <wx/accel.h>
#include <wx/defs.h>

namespace {

struct Key {
    int flags = 0;
    int code = 0; // 0: none
};

// Where a command's key works: only while its menu is open, also from the main frame's table,
// or from the table without a menu showing it (such a command has no label).
enum KeyUse { kShown, kShownAndMain, kMainOnly };

struct Command {
    int name;
    int stockWxId;      // wx's own id for the class library's commands; 0: from the row's place
    const char* label;  // menu text with its mnemonic, without the key; null for none
    const char* prompt; // status text, "\n", tooltip; null for none
    Key key;            // shown beside the label
    KeyUse use;
    Key more[2];        // further keys of the main table
};

constexpr int C = wxACCEL_CTRL;
constexpr int S = wxACCEL_SHIFT;
constexpr int A = wxACCEL_ALT;

// clang-format off
const Command kCommands[] = {
    // The class library's commands.
    {ID_FILE_NEW, wxID_NEW, nullptr, nullptr, {C, 'N'}, kMainOnly, {}},
    {ID_FILE_OPEN, wxID_OPEN, nullptr, nullptr, {C, 'O'}, kMainOnly, {}},
    {ID_FILE_CLOSE, wxID_CLOSE, "关闭", "关闭活动文档\n关闭", {C, 'W'}, kShownAndMain,
     {{C, WXK_F4}}},
    {ID_FILE_SAVE, wxID_SAVE, "保存(&S)", "保存活动文档\n保存", {C, 'S'}, kShownAndMain, {}},
    {ID_FILE_PRINT, wxID_PRINT, nullptr, "打印活动文档\n打印", {C, 'P'}, kMainOnly, {}},
    {ID_FILE_PAGE_SETUP, wxID_PAGE_SETUP, nullptr, nullptr, {}, kShown, {}},
    {ID_EDIT_CLEAR, wxID_CLEAR, nullptr, nullptr, {}, kShown, {}},
    {ID_EDIT_COPY, wxID_COPY, "复制(&C)", "复制所选内容，将其放入剪贴板\n复制", {C, 'C'},
     kShownAndMain, {{C, WXK_INSERT}}},
    {ID_EDIT_CUT, wxID_CUT, "剪切(&T)", "剪切所选内容，并将其放到剪贴板上\n剪切", {C, 'X'},
     kShownAndMain, {{S, WXK_DELETE}}},
    {ID_EDIT_PASTE, wxID_PASTE, "粘贴(&P)", "插入剪贴板内容\n粘贴", {C, 'V'}, kShownAndMain,
     {{S, WXK_INSERT}}},
    {ID_EDIT_SELECT_ALL, wxID_SELECTALL, nullptr, nullptr, {}, kShown, {}},
    {ID_EDIT_UNDO, wxID_UNDO, "撤消(&U)", "撤消上次操作\n撤消", {C, 'Z'}, kShownAndMain,
     {{A, WXK_BACK}}},
    {ID_EDIT_REDO, wxID_REDO, "重做(&R)", "重做上次撤消的操作\n重做", {C, 'Y'}, kShownAndMain,
     {}},
    {ID_APP_ABOUT, wxID_ABOUT, "关于(&A)...", "显示程序信息、版本号和版权\n关于", {}, kShown, {}},
    {ID_APP_EXIT, wxID_EXIT, "退出应用(&X)", "退出应用程序；提示保存文档\n退出", {C, 'Q'},
     kShownAndMain, {}},
    {ID_HELP_FINDER, wxID_HELP, nullptr, "显示帮助\n帮助", {}, kShown, {}},
    // The program's own.
    {ID_NEXT_PANE, 0, nullptr, nullptr, {wxACCEL_NORMAL, WXK_F6}, kMainOnly, {}},
    {ID_PREV_PANE, 0, nullptr, nullptr, {S, WXK_F6}, kMainOnly, {}},
    {ID_VIEW_TOOLBAR, 0, nullptr, "显示或隐藏工具栏和停靠窗口\n切换工具栏", {}, kShown, {}},
    {ID_VIEW_STATUS_BAR, 0, "状态栏(&S)", "显示或隐藏状态栏\n切换状态栏", {}, kShown, {}},
    {ID_VIEW_CUSTOMIZE, 0, "自定义...", "自定义工具栏和命令\n自定义", {}, kShown, {}},
    {ID_WINDOW_MANAGER, 0, "窗口(&W)...", "管理当前打开的窗口\n窗口", {}, kShown, {}},
    {ID_SAVE_ALL, 0, nullptr, "保存所有活动文档\n保存所有", {}, kShown, {}},
    {ID_RUN_SCRIPT, 0, nullptr, "运行脚本\n运行", {}, kShown, {}},
    {ID_STOP_SCRIPT, 0, nullptr, "停止脚本\n停止", {}, kShown, {}},
    {ID_PUBLISH_SCRIPT, 0, nullptr, "发布脚本\n发布", {}, kShown, {}},
    {ID_VIEW_APPLOOK_WIN_2000, 0, "Windows 2000(&2)", "使用 Windows 2000 外观\nWindows 2000",
     {}, kShown, {}},
    {ID_VIEW_APPLOOK_OFF_XP, 0, "Office XP(&X)", "使用 Office XP 外观\nOffice XP", {}, kShown,
     {}},
    {ID_VIEW_APPLOOK_WIN_XP, 0, "Windows XP(&W)", "使用 Windows XP 外观\nWindows XP", {},
     kShown, {}},
    {ID_VIEW_APPLOOK_OFF_2003, 0, "Office 2003(&3)", "使用 Office 2003 外观\nOffice 2003", {},
     kShown, {}},
    {ID_VIEW_APPLOOK_VS_2005, 0, "Visual Studio.NET 2005(&5)",
     "使用 Visual Studio.NET 2005 外观\nVisual Studio.NET 2005", {}, kShown, {}},
    {ID_VIEW_APPLOOK_OFF_2007_BLUE, 0, "蓝色样式(&B)", "使用 Office 2007 蓝色样式外观\n蓝色样式",
     {}, kShown, {}},
    {ID_VIEW_APPLOOK_OFF_2007_BLACK, 0, "黑色样式(&L)",
     "使用 Office 2007 黑色样式外观\n黑色样式", {}, kShown, {}},
    {ID_VIEW_APPLOOK_OFF_2007_SILVER, 0, "银色样式(&S)",
     "使用 Office 2007 银色样式外观\n银色样式", {}, kShown, {}},
    {ID_VIEW_APPLOOK_OFF_2007_AQUA, 0, "水绿色样式(&A)",
     "使用 Office 2007 水绿色样式外观\n水绿色样式", {}, kShown, {}},
    {ID_CONNECT_DEVICE, 0, "连接设备(&C)", "搜索并连接设备\n连接设备", {}, kShown, {}},
    {ID_DISCONNECT_DEVICE, 0, "断开设备(&B)", "断开与设备的连接\n断开设备", {}, kShown, {}},
    {ID_RESET_LAYOUT, 0, "恢复初始布局", "恢复窗口的初始布局并重新启动\n恢复初始布局", {},
     kShown, {}},
    {ID_NEW_PROJECT, 0, "新建项目(&N)", "新建项目\n新建项目", {}, kShown, {}},
    {ID_OPEN_PROJECT, 0, "打开项目(&O)...", "打开项目\n打开项目", {}, kShown, {}},
    {ID_DEVICE_SNAPSHOT, 0, nullptr, "设备截图\n截图", {}, kShown, {}},
    {ID_DONATE, 0, "捐助(&H)...", "捐助作者", {}, kShown, {}},
    // The code view's; its own key handler takes Ctrl+T.
    {ID_GOTO_LINE, 0, "跳转(G)", nullptr, {C, 'G'}, kShownAndMain, {}},
    {ID_FIND, 0, "查找/替换(&F)", nullptr, {C, 'F'}, kShownAndMain, {}},
    {ID_COMMENT_LINES, 0, "注释(&K)", nullptr, {C, 'K'}, kShownAndMain, {}},
    {ID_UNCOMMENT_LINES, 0, "取消注释(&Y)", nullptr, {C, 'L'}, kShownAndMain, {}},
    {ID_FORMAT_TEXT, 0, "全文排版", nullptr, {C, 'T'}, kShown, {}},
    {ID_CLOSE_OTHERS, 0, "除此之外全部关闭", nullptr, {}, kShown, {}},
    {ID_OPEN_CONTAINING_FOLDER, 0, "打开所在位置", nullptr, {}, kShown, {}},
    {kPaneToggleToolbar, 0, "标准", nullptr, {}, kShown, {}},
    {kPaneToggleFileView, 0, "文件视图", nullptr, {}, kShown, {}},
    {kPaneToggleOutput, 0, "输出", nullptr, {}, kShown, {}},
    {kPaneToggleToolHelp, 0, "常用命令", nullptr, {}, kShown, {}},
    {kPaneToggleToolBox, 0, "UI工具箱", nullptr, {}, kShown, {}},
};
// clang-format on

constexpr int kRowCount = static_cast<int>(std::size(kCommands));
// Rows without a stock id take wxID_HIGHEST + 1 + their index; the user toolbars' switches
// follow the table.
constexpr int kFirstRowWxId = wxID_HIGHEST + 1;
constexpr int kUserToolbarWxFirst = kFirstRowWxId + kRowCount;
constexpr int kUserToolbarCount = ID_VIEW_USER_TOOLBAR_LAST - ID_VIEW_USER_TOOLBAR_FIRST + 1;

int RowWxId(int index) {
    const Command& row = kCommands[index];
    return row.stockWxId ? row.stockWxId : kFirstRowWxId + index;
}

const Command* Find(int command) {
    for (const Command& row : kCommands)
        if (row.name == command)
            return &row;
    return nullptr;
}

std::string KeyText(const Key& key) {
    return wxAcceleratorEntry(key.flags, key.code).ToRawString().utf8_string();
}

} // namespace

int WxId(int command) {
    if (command >= ID_VIEW_USER_TOOLBAR_FIRST && command <= ID_VIEW_USER_TOOLBAR_LAST)
        return kUserToolbarWxFirst + command - ID_VIEW_USER_TOOLBAR_FIRST;
    for (int i = 0; i < kRowCount; ++i)
        if (kCommands[i].name == command)
            return RowWxId(i);
    return command > 0 && command <= 32767 ? command : wxID_NONE;
}

int CommandOf(int wxId) {
    if (wxId >= kUserToolbarWxFirst && wxId < kUserToolbarWxFirst + kUserToolbarCount)
        return ID_VIEW_USER_TOOLBAR_FIRST + wxId - kUserToolbarWxFirst;
    for (int i = 0; i < kRowCount; ++i)
        if (RowWxId(i) == wxId)
            return kCommands[i].name;
    return wxId;
}

int ReserveWxIds(int count) {
    static std::atomic<int> next{kUserToolbarWxFirst + kUserToolbarCount};
    return next.fetch_add(count);
}

std::string CommandMenuText(int command) {
    const Command* row = Find(command);
    if (!row || !row->label)
        return std::string();
    std::string text = row->label;
    if (row->key.code)
        text += "\t" + KeyText(row->key);
    return text;
}

std::string CommandPrompt(int command) {
    const Command* row = Find(command);
    return row && row->prompt ? row->prompt : std::string();
}

std::string CommandStatusText(int command) {
    std::string prompt = CommandPrompt(command);
    return prompt.substr(0, prompt.find('\n'));
}

std::string CommandToolTip(int command) {
    std::string prompt = CommandPrompt(command);
    size_t cut = prompt.find('\n');
    return cut == std::string::npos ? prompt : prompt.substr(cut + 1);
}

std::vector<CommandKey> MainCommandKeys() {
    std::vector<CommandKey> keys;
    for (const Command& row : kCommands) {
        if (row.use == kShown || !row.key.code)
            continue;
        keys.push_back({row.key.flags, row.key.code, row.name});
        for (const Key& more : row.more)
            if (more.code)
                keys.push_back({more.flags, more.code, row.name});
    }
    return keys;
}
