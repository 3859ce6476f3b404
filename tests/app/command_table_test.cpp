// What the commands show the author: the menus' labels, status prompts and kinds, the toolbar
// tips, the keys of the main accelerator table, and the Windows numbers the customised toolbars
// keep in the profile. The expected rows are the texts the program has always shown, byte for
// byte.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <wx/accel.h>
#include <wx/aui/auibar.h>
#include <wx/config.h>
#include <wx/menu.h>

#include "app/main_menu.h"
#include "app/toolbar_set.h"
#include "platform/command_ids.h"
#include "shell_fixture.h"

namespace {

struct Item {
    int depth; // 0 for a menu of the bar, 1 for its items, 2 for a sub-menu's items...
    int command;
    std::string label;
    std::string help;
    wxItemKind kind;
};

constexpr int kSubMenu = -1;

std::string Utf8(const wxString& text) {
    return text.utf8_string();
}

void Collect(const wxMenu* menu, int depth, std::vector<Item>* out) {
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator()) {
            out->push_back({depth, 0, "-", "", wxITEM_SEPARATOR});
            continue;
        }
        if (item->IsSubMenu()) {
            out->push_back({depth, kSubMenu, Utf8(item->GetItemLabel()), "", wxITEM_NORMAL});
            Collect(item->GetSubMenu(), depth + 1, out);
            continue;
        }
        out->push_back({depth, item->GetId(), Utf8(item->GetItemLabel()), Utf8(item->GetHelp()),
                        item->GetKind()});
    }
}

// The expected rows name commands by their program ids; the menus carry wx ids.
std::vector<Item> ToWxIds(std::vector<Item> items) {
    for (Item& item : items)
        if (item.command > 0)
            item.command = WxId(item.command);
    return items;
}

std::string Describe(const std::vector<Item>& items) {
    std::string text;
    for (const Item& item : items)
        text += std::string(2 * item.depth, ' ') + std::to_string(item.command) + " [" +
                item.label + "] [" + item.help + "] " + std::to_string(int(item.kind)) + "\n";
    return text;
}

constexpr wxItemKind N = wxITEM_NORMAL;
constexpr wxItemKind C = wxITEM_CHECK;
constexpr wxItemKind R = wxITEM_RADIO;
constexpr wxItemKind S = wxITEM_SEPARATOR;

const std::vector<Item> kMenuBar = {
    {0, kSubMenu, "文件(&F)", "", N},
    {1, ID_NEW_PROJECT, "新建项目(&N)", "新建项目", N},
    {1, ID_OPEN_PROJECT, "打开项目(&O)...", "打开项目", N},
    {1, ID_APP_EXIT, "退出应用(&X)\tCtrl+Q", "退出应用程序；提示保存文档", N},
    {0, kSubMenu, "编辑(&E)", "", N},
    {1, ID_EDIT_REDO, "重做(&R)\tCtrl+Y", "重做上次撤消的操作", N},
    {1, ID_EDIT_UNDO, "撤消(&U)\tCtrl+Z", "撤消上次操作", N},
    {1, ID_EDIT_CUT, "剪切(&T)\tCtrl+X", "剪切所选内容，并将其放到剪贴板上", N},
    {1, ID_EDIT_COPY, "复制(&C)\tCtrl+C", "复制所选内容，将其放入剪贴板", N},
    {1, ID_EDIT_PASTE, "粘贴(&P)\tCtrl+V", "插入剪贴板内容", N},
    {0, kSubMenu, "视图(&V)", "", N},
    {1, kSubMenu, "工具栏和停靠窗口(&T)", "", N},
    {2, kPaneToggleToolbar, "标准", "", C},
    {2, kPaneToggleFileView, "文件视图", "", C},
    {2, kPaneToggleOutput, "输出", "", C},
    {2, kPaneToggleToolHelp, "常用命令", "", C},
    {2, kPaneToggleToolBox, "UI工具箱", "", C},
    {2, 0, "-", "", S},
    {2, ID_VIEW_CUSTOMIZE, "自定义...", "自定义工具栏和命令", N},
    {1, ID_VIEW_STATUS_BAR, "状态栏(&S)", "显示或隐藏状态栏", C},
    {1, kSubMenu, "应用程序外观(&A)", "", N},
    {2, ID_VIEW_APPLOOK_WIN_2000, "Windows 2000(&2)", "使用 Windows 2000 外观", R},
    {2, ID_VIEW_APPLOOK_OFF_XP, "Office XP(&X)", "使用 Office XP 外观", R},
    {2, ID_VIEW_APPLOOK_WIN_XP, "Windows XP(&W)", "使用 Windows XP 外观", R},
    {2, ID_VIEW_APPLOOK_OFF_2003, "Office 2003(&3)", "使用 Office 2003 外观", R},
    {2, ID_VIEW_APPLOOK_VS_2005, "Visual Studio.NET 2005(&5)", "使用 Visual Studio.NET 2005 外观",
     R},
    {2, kSubMenu, "Office 2007(&7)", "", N},
    {3, ID_VIEW_APPLOOK_OFF_2007_BLUE, "蓝色样式(&B)", "使用 Office 2007 蓝色样式外观", R},
    {3, ID_VIEW_APPLOOK_OFF_2007_BLACK, "黑色样式(&L)", "使用 Office 2007 黑色样式外观", R},
    {3, ID_VIEW_APPLOOK_OFF_2007_SILVER, "银色样式(&S)", "使用 Office 2007 银色样式外观", R},
    {3, ID_VIEW_APPLOOK_OFF_2007_AQUA, "水绿色样式(&A)", "使用 Office 2007 水绿色样式外观", R},
    {1, ID_RESET_LAYOUT, "恢复初始布局", "恢复窗口的初始布局并重新启动", N},
    {0, kSubMenu, "设备(&D)", "", N},
    {1, ID_CONNECT_DEVICE, "连接设备(&C)", "搜索并连接设备", N},
    {1, ID_DISCONNECT_DEVICE, "断开设备(&B)", "断开与设备的连接", N},
    {0, kSubMenu, "更多(&M)", "", N},
    {1, ID_DONATE, "捐助(&H)...", "捐助作者", N},
    {1, ID_APP_ABOUT, "关于(&A)...", "显示程序信息、版本号和版权", N},
};

const std::vector<Item> kTabMenu = {
    {0, ID_FILE_SAVE, "保存(&S)\tCtrl+S", "保存活动文档", N},
    {0, ID_FILE_CLOSE, "关闭\tCtrl+W", "关闭活动文档", N},
    {0, ID_CLOSE_OTHERS, "除此之外全部关闭", "", N},
    {0, ID_OPEN_CONTAINING_FOLDER, "打开所在位置", "", N},
};

struct Prompt {
    int command;
    const char* text;
};

const Prompt kPrompts[] = {
    {ID_NEW_PROJECT, "新建项目\n新建项目"},
    {ID_OPEN_PROJECT, "打开项目\n打开项目"},
    {ID_FILE_SAVE, "保存活动文档\n保存"},
    {ID_SAVE_ALL, "保存所有活动文档\n保存所有"},
    {ID_FILE_CLOSE, "关闭活动文档\n关闭"},
    {ID_FILE_PRINT, "打印活动文档\n打印"},
    {ID_APP_EXIT, "退出应用程序；提示保存文档\n退出"},
    {ID_EDIT_REDO, "重做上次撤消的操作\n重做"},
    {ID_EDIT_UNDO, "撤消上次操作\n撤消"},
    {ID_EDIT_CUT, "剪切所选内容，并将其放到剪贴板上\n剪切"},
    {ID_EDIT_COPY, "复制所选内容，将其放入剪贴板\n复制"},
    {ID_EDIT_PASTE, "插入剪贴板内容\n粘贴"},
    {ID_VIEW_TOOLBAR, "显示或隐藏工具栏和停靠窗口\n切换工具栏"},
    {ID_VIEW_STATUS_BAR, "显示或隐藏状态栏\n切换状态栏"},
    {ID_VIEW_CUSTOMIZE, "自定义工具栏和命令\n自定义"},
    {ID_WINDOW_MANAGER, "管理当前打开的窗口\n窗口"},
    {ID_VIEW_APPLOOK_WIN_2000, "使用 Windows 2000 外观\nWindows 2000"},
    {ID_VIEW_APPLOOK_OFF_XP, "使用 Office XP 外观\nOffice XP"},
    {ID_VIEW_APPLOOK_WIN_XP, "使用 Windows XP 外观\nWindows XP"},
    {ID_VIEW_APPLOOK_OFF_2003, "使用 Office 2003 外观\nOffice 2003"},
    {ID_VIEW_APPLOOK_VS_2005, "使用 Visual Studio.NET 2005 外观\nVisual Studio.NET 2005"},
    {ID_VIEW_APPLOOK_OFF_2007_BLUE, "使用 Office 2007 蓝色样式外观\n蓝色样式"},
    {ID_VIEW_APPLOOK_OFF_2007_BLACK, "使用 Office 2007 黑色样式外观\n黑色样式"},
    {ID_VIEW_APPLOOK_OFF_2007_SILVER, "使用 Office 2007 银色样式外观\n银色样式"},
    {ID_VIEW_APPLOOK_OFF_2007_AQUA, "使用 Office 2007 水绿色样式外观\n水绿色样式"},
    {ID_RESET_LAYOUT, "恢复窗口的初始布局并重新启动\n恢复初始布局"},
    {ID_RUN_SCRIPT, "运行脚本\n运行"},
    {ID_STOP_SCRIPT, "停止脚本\n停止"},
    {ID_PUBLISH_SCRIPT, "发布脚本\n发布"},
    {ID_DEVICE_SNAPSHOT, "设备截图\n截图"},
    {ID_CONNECT_DEVICE, "搜索并连接设备\n连接设备"},
    {ID_DISCONNECT_DEVICE, "断开与设备的连接\n断开设备"},
    {ID_DONATE, "捐助作者"},
    {ID_APP_ABOUT, "显示程序信息、版本号和版权\n关于"},
    {ID_HELP_FINDER, "显示帮助\n帮助"},
    // Commands without a prompt show none.
    {ID_FILE_NEW, ""},
    {ID_CLOSE_OTHERS, ""},
    {ID_GOTO_LINE, ""},
};

struct Key {
    int flags;
    int code;
    int command;
};

const Key kKeys[] = {
    {wxACCEL_CTRL, 'K', ID_COMMENT_LINES},      {wxACCEL_CTRL, 'C', ID_EDIT_COPY},
    {wxACCEL_CTRL, WXK_INSERT, ID_EDIT_COPY},   {wxACCEL_SHIFT, WXK_DELETE, ID_EDIT_CUT},
    {wxACCEL_CTRL, 'X', ID_EDIT_CUT},           {wxACCEL_CTRL, 'F', ID_FIND},
    {wxACCEL_CTRL, 'G', ID_GOTO_LINE},          {wxACCEL_CTRL, 'V', ID_EDIT_PASTE},
    {wxACCEL_SHIFT, WXK_INSERT, ID_EDIT_PASTE}, {wxACCEL_CTRL, 'Y', ID_EDIT_REDO},
    {wxACCEL_CTRL, 'L', ID_UNCOMMENT_LINES},    {wxACCEL_ALT, WXK_BACK, ID_EDIT_UNDO},
    {wxACCEL_CTRL, 'Z', ID_EDIT_UNDO},          {wxACCEL_CTRL, 'N', ID_FILE_NEW},
    {wxACCEL_CTRL, 'O', ID_FILE_OPEN},          {wxACCEL_CTRL, 'P', ID_FILE_PRINT},
    {wxACCEL_CTRL, 'S', ID_FILE_SAVE},          {wxACCEL_NORMAL, WXK_F6, ID_NEXT_PANE},
    {wxACCEL_SHIFT, WXK_F6, ID_PREV_PANE},      {wxACCEL_CTRL, 'Q', ID_APP_EXIT},
    {wxACCEL_CTRL, 'W', ID_FILE_CLOSE},         {wxACCEL_CTRL, WXK_F4, ID_FILE_CLOSE},
};

// Keys that are in no menu and run nothing from the main table.
const Key kFreeKeys[] = {
    {wxACCEL_CTRL, 'T', 0},   {wxACCEL_CTRL, 'H', 0}, {wxACCEL_CTRL, 'A', 0},
    {wxACCEL_NORMAL, 'K', 0}, {wxACCEL_ALT, 'K', 0},  {wxACCEL_CTRL | wxACCEL_SHIFT, 'S', 0},
};

wxKeyEvent KeyEvent(int flags, int code) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.SetControlDown(flags & wxACCEL_CTRL);
    event.SetShiftDown(flags & wxACCEL_SHIFT);
    event.SetAltDown(flags & wxACCEL_ALT);
    return event;
}

} // namespace

TEST(CommandTableTest, MenusShowTheirLabelsPromptsAndKinds) {
    struct Case {
        const char* name;
        std::vector<Item> (*collect)();
        const std::vector<Item>& expected;
    };
    const Case cases[] = {
        {"menu bar",
         [] {
             std::vector<Item> items;
             std::unique_ptr<wxMenuBar> bar(CreateMainMenuBar());
             for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
                 items.push_back({0, kSubMenu, Utf8(bar->GetMenuLabel(i)), "", N});
                 Collect(bar->GetMenu(i), 1, &items);
             }
             return items;
         },
         kMenuBar},
        {"document tab menu",
         [] {
             std::vector<Item> items;
             std::unique_ptr<wxMenu> menu(CreateTabContextMenu());
             Collect(menu.get(), 0, &items);
             return items;
         },
         kTabMenu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(c.collect()), Describe(ToWxIds(c.expected))) << c.name;
}

TEST(CommandTableTest, PromptsSplitIntoStatusTextAndToolTip) {
    for (const Prompt& prompt : kPrompts) {
        const std::string text = prompt.text;
        EXPECT_EQ(CommandPrompt(prompt.command), text) << prompt.command;
        const size_t cut = text.find('\n');
        EXPECT_EQ(CommandStatusText(prompt.command), text.substr(0, cut)) << prompt.command;
        EXPECT_EQ(CommandToolTip(prompt.command),
                  cut == std::string::npos ? text : text.substr(cut + 1))
            << prompt.command;
    }
}

TEST(CommandTableTest, MainAcceleratorsRunTheirCommands) {
    const wxAcceleratorTable table = CreateMainAccelerators();
    for (const Key& key : kKeys)
        EXPECT_EQ(table.GetCommand(KeyEvent(key.flags, key.code)), WxId(key.command))
            << wxAcceleratorEntry(key.flags, key.code).ToRawString();
    for (const Key& key : kFreeKeys)
        EXPECT_EQ(table.GetCommand(KeyEvent(key.flags, key.code)), -1)
            << wxAcceleratorEntry(key.flags, key.code).ToRawString();
}

TEST(CommandTableTest, MenuAndProgramIdsMapOntoEachOther) {
    std::vector<int> commands;
    for (const Item& item : kMenuBar)
        if (item.command > 0)
            commands.push_back(item.command);
    for (const Key& key : kKeys)
        commands.push_back(key.command);
    std::vector<int> wxIds;
    for (int command : commands) {
        const int wxId = WxId(command);
        EXPECT_NE(wxId, wxID_NONE) << command;
        EXPECT_LE(wxId, 32767) << command;
        EXPECT_EQ(CommandOf(wxId), command) << command;
        wxIds.push_back(wxId);
    }
    // No two commands share a wx id, and a block reserved for a window's own items meets none.
    for (int id = ID_VIEW_USER_TOOLBAR_FIRST; id <= ID_VIEW_USER_TOOLBAR_LAST; ++id)
        wxIds.push_back(WxId(id));
    std::sort(wxIds.begin(), wxIds.end());
    wxIds.erase(std::unique(wxIds.begin(), wxIds.end()), wxIds.end());
    std::set<int> distinct;
    for (int command : commands)
        distinct.insert(command);
    EXPECT_EQ(wxIds.size(),
              distinct.size() + (ID_VIEW_USER_TOOLBAR_LAST - ID_VIEW_USER_TOOLBAR_FIRST + 1));
    const int first = ReserveWxIds(4);
    const int second = ReserveWxIds(2);
    EXPECT_GE(second, first + 4);
    for (int id = first; id < second + 2; ++id)
        EXPECT_FALSE(std::binary_search(wxIds.begin(), wxIds.end(), id)) << id;
    // The class library's commands keep wx's stock ids, which its controls handle.
    EXPECT_EQ(WxId(ID_EDIT_COPY), wxID_COPY);
    EXPECT_EQ(WxId(ID_FILE_SAVE), wxID_SAVE);
    EXPECT_EQ(WxId(ID_APP_EXIT), wxID_EXIT);
    EXPECT_EQ(WxId(ID_HELP_FINDER), wxID_HELP);
}

namespace {

// A profile written by earlier versions: the standard toolbar changed and two user toolbars,
// each a list of the commands' Windows numbers (0 a separator).
class StoredToolbarsTest : public shell_test::ShellTest {
protected:
    void BeforeStart() override {
        InitProfile();
        wxConfigBase* config = wxConfigBase::Get();
        config->Write("/Workspace/Toolbars/Standard", "32778,57603,0,158,57665");
        config->Write("/Workspace/Toolbars/User59432/Name", wxString::FromUTF8("我的工具"));
        config->Write("/Workspace/Toolbars/User59432/Commands", "59393,211,0,57634");
        config->Write("/Workspace/Toolbars/User59434/Name", wxString::FromUTF8("第三"));
        config->Write("/Workspace/Toolbars/User59434/Commands", "32772,218,57637");
        config->Flush();
    }
};

} // namespace

TEST_F(StoredToolbarsTest, StoredNumbersMeanTheSameCommandsAndAreWrittenBackUnchanged) {
    struct Case {
        int toolbar;
        const char* name;
        std::vector<int> commands;
    };
    const Case cases[] = {
        {kStandardToolbarId, "标准", {ID_NEW_PROJECT, ID_FILE_SAVE, 0, ID_RUN_SCRIPT, ID_APP_EXIT}},
        {ID_VIEW_USER_TOOLBAR_FIRST,
         "我的工具",
         {ID_VIEW_STATUS_BAR, ID_VIEW_APPLOOK_OFF_XP, 0, ID_EDIT_COPY}},
        {ID_VIEW_USER_TOOLBAR_FIRST + 2,
         "第三",
         {ID_CONNECT_DEVICE, ID_VIEW_APPLOOK_OFF_2007_AQUA, ID_EDIT_PASTE}},
    };
    ToolbarSet& set = m_frame->GetToolbars();
    for (const Case& c : cases) {
        const ToolbarDef* def = set.Find(c.toolbar);
        ASSERT_NE(def, nullptr) << c.name;
        EXPECT_EQ(def->name, c.name);
        EXPECT_EQ(def->commands, c.commands) << c.name;
        wxAuiToolBar* bar = set.ToolBar(c.toolbar);
        ASSERT_NE(bar, nullptr) << c.name;
        for (int command : c.commands)
            if (command) {
                wxAuiToolBarItem* tool = bar->FindTool(WxId(command));
                ASSERT_NE(tool, nullptr) << c.name << " " << command;
                EXPECT_EQ(Utf8(tool->GetShortHelp()), CommandToolTip(command)) << command;
            }
    }
    // The user toolbars' switches in the view menu run under the wx ids of their numbers.
    EXPECT_NE(m_frame->GetMenuBar()->FindItem(WxId(ID_VIEW_USER_TOOLBAR_FIRST + 2)), nullptr);

    set.Save();
    wxConfigBase* config = wxConfigBase::Get();
    const struct {
        const char* key;
        const char* value;
    } stored[] = {
        {"/Workspace/Toolbars/Standard", "32778,57603,0,158,57665"},
        {"/Workspace/Toolbars/User59432/Commands", "59393,211,0,57634"},
        {"/Workspace/Toolbars/User59434/Commands", "32772,218,57637"},
    };
    for (const auto& entry : stored)
        EXPECT_EQ(Utf8(config->Read(entry.key, wxString())), entry.value) << entry.key;
}
