#include <functional>

#include <gtk/gtk.h>
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/statusbr.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/app_looks.h"
#include "app/customize_dlg.h"
#include "app/doc_tab_art.h"
#include "app/toolbar_set.h"
#include "app/window_list_dlg.h"
#include "editor/vemt_view.h"
#include "platform/command_ids.h"
#include "platform/ui_helpers.h"
#include "project/file_view.h"
#include "shell_fixture.h"
#include "tests/support/modal_script.h"
#include "tests/support/mouse_click.h"

using shell_test::PumpUntil;
using shell_test::PumpUntilQuiet;
using shell_test::ShellTest;

namespace {

template <class Dialog> Dialog* FindDialog() {
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<Dialog*>(window); dialog && dialog->IsShown())
            return dialog;
    return nullptr;
}

// Runs `drive` on the dialog once it is up inside its own modal loop.
template <class Dialog> void WhenShown(std::function<void(Dialog*)> drive) {
    auto* timer = new wxTimer;
    timer->Bind(wxEVT_TIMER, [timer, drive](wxTimerEvent&) {
        if (Dialog* dialog = FindDialog<Dialog>()) {
            timer->Stop();
            drive(dialog);
            wxTheApp->CallAfter([timer] { delete timer; });
        }
    });
    timer->Start(30);
}

void Click(wxButton* button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->IsEnabled()) << button->GetLabel();
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

void Select(wxListBox* list, const wxString& text) {
    int index = list->FindString(text);
    ASSERT_NE(index, wxNOT_FOUND) << text;
    list->SetSelection(index);
    wxCommandEvent event(wxEVT_LISTBOX, list->GetId());
    event.SetEventObject(list);
    event.SetInt(index);
    list->ProcessWindowEvent(event);
}

// Screenshots for a person to look at, when asked for.
void SaveScreenIfAsked(const char* name) {
    const char* folder = std::getenv("QUOBIN_SHOTS");
    if (!folder)
        return;
    EXPECT_TRUE(PumpUntilQuiet());
    std::string command = "import -window root '" + std::string(folder) + "/" + name + ".png'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

wxAuiTabCtrl* DocumentTabs(CMainFrame* frame) {
    for (wxWindow* child : frame->GetClientWindow()->GetChildren())
        if (auto* tabs = dynamic_cast<wxAuiTabCtrl*>(child); tabs && tabs->IsShown())
            return tabs;
    return nullptr;
}

// Polls for an open pop-up menu inside its own loop and activates its first item.
gboolean ActivateFirstPopupItem(gpointer) {
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* menu = nullptr;
    for (GList* it = windows; it; it = it->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(it->data));
        if (gtk_widget_get_mapped(GTK_WIDGET(it->data)) && child && GTK_IS_MENU(child))
            menu = child;
    }
    g_list_free(windows);
    if (!menu)
        return G_SOURCE_CONTINUE;
    GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
    if (items)
        gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu), GTK_WIDGET(items->data), TRUE);
    g_list_free(items);
    return G_SOURCE_REMOVE;
}

wxString T(const char* utf8) {
    return wxString::FromUTF8(utf8);
}

class FrameExtrasTest : public ShellTest {
protected:
    CvemtView* Open(const std::string& name) {
        std::string path = (m_temp / name).string();
        testing_support::WriteFileBytes(path, "print('" + name + "')\n");
        EXPECT_EQ(m_frame->OpenDocumentAtLine(path, 0, kDocScript), 1);
        return dynamic_cast<CvemtView*>(GetActiveView());
    }

    std::string ActiveName() {
        wxView* view = GetActiveView();
        return view ? view->GetDocument()->GetUserReadableName().utf8_string() : std::string();
    }

    // Ends the program as a user would and starts it again on the same profile.
    void Restart() {
        m_frame->Close(true);
        ASSERT_TRUE(PumpUntil([this] { return m_app->GetMainFrame() == nullptr; }));
        m_app->ExitInstance();
        EXPECT_TRUE(PumpUntilQuiet());
        ASSERT_TRUE(m_app->InitInstance());
        m_frame = m_app->GetMainFrame();
        ASSERT_NE(m_frame, nullptr);
        EXPECT_TRUE(PumpUntilQuiet());
    }

    void Command(int windowsId) {
        wxCommandEvent event(wxEVT_MENU, WxId(windowsId));
        m_frame->GetEventHandler()->ProcessEvent(event);
    }

    void ClickAt(wxWindow* window, const wxRect& rect) {
        m_frame->Raise();
        wxUIActionSimulator sim;
        sim.MouseMove(window->ClientToScreen(rect.GetPosition() + rect.GetSize() / 2));
        EXPECT_TRUE(PumpUntilQuiet());
        sim.MouseClick();
    }
};

} // namespace

TEST_F(FrameExtrasTest, DocumentListActivatesADocumentAndEndsWithTheWindowsDialog) {
    Open("a.lua");
    Open("b.lua");
    Open("c.lua");
    ASSERT_EQ(ActiveName(), "c.lua");
    wxAuiTabCtrl* tabs = DocumentTabs(m_frame);
    ASSERT_NE(tabs, nullptr);

    std::unique_ptr<wxMenu> menu = CreateDocumentListMenu(tabs->GetPages(), 2);
    std::vector<std::string> items;
    for (wxMenuItem* item : menu->GetMenuItems())
        items.push_back(item->IsSeparator() ? "-" : item->GetItemLabel().utf8_string());
    EXPECT_EQ(items, (std::vector<std::string>{"a.lua", "b.lua", "c.lua", "-", "窗口(&W)..."}));
    EXPECT_TRUE(menu->FindItemByPosition(2)->IsChecked());
    EXPECT_FALSE(menu->FindItemByPosition(1)->IsChecked());

    // The drop-down at the tab area's right edge: the first document is chosen with the keys.
    m_frame->Raise();
    ASSERT_TRUE(PumpUntil([&] { return tabs->IsShownOnScreen(); }));
    guint poll = g_timeout_add(50, ActivateFirstPopupItem, nullptr);
    wxSize size = tabs->GetClientSize();
    ClickAt(tabs, wxRect(size.x - 12, 2, 8, size.y - 4));
    bool activated = PumpUntil([&] { return ActiveName() == "a.lua"; }, 10000);
    if (!activated)
        g_source_remove(poll);
    EXPECT_TRUE(activated) << ActiveName();
}

namespace {

// The tab strip's room for tabs: its width up to its buttons, side by side at its right end.
int TabRoom(wxAuiTabCtrl* tabs) {
    const wxSize size = tabs->GetClientSize();
    wxAuiTabContainerButton* button = nullptr;
    int room = size.x;
    while (room > 0 && tabs->ButtonHitTest(room - 1, size.y / 2, &button))
        --room;
    return room;
}

} // namespace

// Documents opened one after another until the strip is full: each new one, active, is drawn
// whole at the right end, before the strip's buttons; and so is a tab chosen at the left end.
TEST_F(FrameExtrasTest, TheActiveTabIsAlwaysShownWhole) {
    m_frame->Raise();
    wxAuiTabCtrl* tabs = nullptr;
    auto wholeActive = [&] {
        tabs = DocumentTabs(m_frame);
        if (!tabs || !tabs->IsShownOnScreen())
            return false;
        const int active = tabs->GetActivePage();
        if (active < 0)
            return false;
        const wxRect tab = tabs->GetPage(active).rect;
        return !tab.IsEmpty() && tab.x >= 0 && tab.GetRight() < TabRoom(tabs);
    };
    for (int i = 1; i <= 14; ++i) {
        SCOPED_TRACE(i);
        Open("第" + std::to_string(i) + "个脚本文件.lua");
        EXPECT_TRUE(PumpUntil(wholeActive))
            << tabs->GetPage(tabs->GetActivePage()).rect.x << "+"
            << tabs->GetPage(tabs->GetActivePage()).rect.width << " room " << TabRoom(tabs);
    }
    SaveScreenIfAsked("tabs_full");
    ASSERT_NE(tabs, nullptr);
    ASSERT_GT(tabs->GetTabOffset(), 0u) << "the strip never filled";
    m_frame->GetClientWindow()->SetSelection(0);
    EXPECT_TRUE(PumpUntil(wholeActive));
}

namespace {

// A point on the active tab's close button, in the strip's pixels; none while it is not drawn.
bool CloseButtonPoint(wxAuiTabCtrl* tabs, wxPoint* point) {
    const int active = tabs->GetActivePage();
    if (active < 0)
        return false;
    const wxRect tab = tabs->GetPage(static_cast<size_t>(active)).rect;
    for (int x = tab.GetRight(); x > tab.x; --x) {
        wxAuiTabContainerButton* button = nullptr;
        if (tabs->ButtonHitTest(x, tab.y + tab.height / 2, &button) &&
            button->id == wxAUI_BUTTON_CLOSE) {
            *point = wxPoint(x - 3, tab.y + tab.height / 2);
            return true;
        }
    }
    return false;
}

} // namespace

// The strip marks the button under the pointer when the pointer moves; a press there acts on
// the button. A click that comes with the pointer, as fast as the events can follow each other,
// still closes the tab's document, wherever the pointer came from, even with the events handed
// to the strip one right after the other.
TEST_F(FrameExtrasTest, CloseButtonClickedAsThePointerArrivesClosesTheDocument) {
    struct Case {
        const char* name;
        bool fromOtherTab; // else from the explorer, outside the strip
        bool backToBack;   // the move, press and release handed to the strip in one go
    };
    const Case cases[] = {{"from outside the strip", false, false},
                          {"from the other tab", true, false},
                          {"back to back", false, true}};
    m_frame->Raise();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string keep = std::string("keep ") + c.name + ".lua";
        Open(keep);
        Open("close.lua");
        ASSERT_EQ(ActiveName(), "close.lua");
        wxAuiNotebook* documents = m_frame->GetClientWindow();
        const size_t count = documents->GetPageCount();
        wxAuiTabCtrl* tabs = nullptr;
        wxPoint button;
        ASSERT_TRUE(PumpUntil([&] {
            tabs = DocumentTabs(m_frame);
            return tabs && tabs->IsShownOnScreen() && CloseButtonPoint(tabs, &button);
        }));
        wxUIActionSimulator sim;
        wxPoint start = m_frame->GetFileView()->GetScreenRect().GetTopLeft() + wxPoint(20, 20);
        if (c.fromOtherTab) {
            const wxRect other = tabs->GetPage(static_cast<size_t>(tabs->GetActivePage() - 1)).rect;
            start = tabs->ClientToScreen(other.GetPosition() + other.GetSize() / 2);
        }
        sim.MouseMove(start);
        EXPECT_TRUE(PumpUntilQuiet());
        if (c.backToBack) {
            for (wxEventType type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
                wxMouseEvent event(type);
                event.SetPosition(button);
                event.SetEventObject(tabs);
                event.m_leftDown = type == wxEVT_LEFT_DOWN;
                tabs->GetEventHandler()->ProcessEvent(event);
            }
        } else {
            sim.MouseMove(tabs->ClientToScreen(button));
            sim.MouseClick();
        }
        EXPECT_TRUE(PumpUntil([&] { return documents->GetPageCount() == count - 1; }))
            << documents->GetPageCount() << " tabs, active " << ActiveName();
        EXPECT_EQ(ActiveName(), keep);
    }
}

TEST_F(FrameExtrasTest, WindowsDialogClosesSelectedDocumentsAskingForTheModifiedOne) {
    Open("a.lua");
    CvemtView* b = Open("b.lua");
    Open("c.lua");
    b->GetCtrl()->AppendText("-- changed\n");
    ASSERT_TRUE(b->GetDocument()->IsModified());
    Answer(wxNO); // the save question of b.lua

    std::vector<std::string> listed, left;
    WhenShown<CWindowListDlg>([&](CWindowListDlg* dialog) {
        wxListBox* list = dialog->GetList();
        for (unsigned i = 0; i < list->GetCount(); ++i)
            listed.push_back(list->GetString(i).utf8_string());
        list->DeselectAll();
        list->SetSelection(list->FindString("a.lua"));
        list->SetSelection(list->FindString("b.lua"));
        wxCommandEvent changed(wxEVT_LISTBOX, list->GetId());
        list->ProcessWindowEvent(changed);
        SaveScreenIfAsked("windows_dialog");
        for (wxWindow* child : dialog->GetChildren())
            if (auto* button = dynamic_cast<wxButton*>(child);
                button && button->GetLabel() == T("关闭(&C)"))
                Click(button);
        for (unsigned i = 0; i < list->GetCount(); ++i)
            left.push_back(list->GetString(i).utf8_string());
        dialog->EndModal(wxID_OK);
    });
    Command(ID_WINDOW_MANAGER);

    EXPECT_EQ(listed, (std::vector<std::string>{"a.lua", "b.lua", "c.lua"}));
    EXPECT_EQ(left, std::vector<std::string>{"c.lua"});
    EXPECT_EQ(Boxes(), std::vector<std::string>{"是否保存对 b.lua 的更改?"});
    EXPECT_EQ(m_frame->GetDocumentManager()->GetDocumentsVector().size(), 1u);
    // "No" closed it without writing.
    EXPECT_EQ(testing_support::ReadFileBytes(m_temp / "b.lua"), "print('b.lua')\n");
}

TEST_F(FrameExtrasTest, UserToolbarIsMadeWorksSurvivesARestartAndGoesWithTheInitialLayout) {
    WhenShown<CCustomizeDlg>([&](CCustomizeDlg* dialog) {
        dialog->GetPages()->SetSelection(1);
        dialog->GetNameField()->ChangeValue(T("我的工具"));
        Click(dialog->GetButton("新建(&N)"));
        dialog->GetPages()->SetSelection(0);
        ASSERT_EQ(dialog->GetTargetChoice()->GetStringSelection(), T("我的工具"));
        Select(dialog->GetGroupList(), T("视图"));
        Select(dialog->GetCommandList(), T("状态栏"));
        Click(dialog->GetButton("添加(&A) >"));
        Select(dialog->GetCommandList(), T("Office XP"));
        Click(dialog->GetButton("添加(&A) >"));
        SaveScreenIfAsked("customize_dialog");
        dialog->EndModal(wxID_CANCEL);
    });
    Command(ID_VIEW_CUSTOMIZE);

    const int id = ID_VIEW_USER_TOOLBAR_FIRST;
    ASSERT_NE(m_frame->GetToolbars().Find(id), nullptr);
    EXPECT_EQ(m_frame->GetToolbars().Find(id)->name, "我的工具");
    EXPECT_EQ(m_frame->GetToolbars().Find(id)->commands,
              (std::vector<int>{ID_VIEW_STATUS_BAR, ID_VIEW_APPLOOK_OFF_XP}));
    wxAuiToolBar* bar = m_frame->GetToolbars().ToolBar(id);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return bar->IsShownOnScreen(); }));

    // Its buttons run their commands.
    ASSERT_TRUE(m_frame->GetStatusBar()->IsShown());
    ClickAt(bar, bar->GetToolRect(WxId(ID_VIEW_STATUS_BAR)));
    EXPECT_TRUE(PumpUntil([&] { return !m_frame->GetStatusBar()->IsShown(); }));
    ClickAt(bar, bar->GetToolRect(WxId(ID_VIEW_APPLOOK_OFF_XP)));
    EXPECT_TRUE(PumpUntil([&] { return m_frame->GetAppLook() == ID_VIEW_APPLOOK_OFF_XP; }));

    Restart();
    const ToolbarDef* kept = m_frame->GetToolbars().Find(id);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->name, "我的工具");
    EXPECT_EQ(kept->commands, (std::vector<int>{ID_VIEW_STATUS_BAR, ID_VIEW_APPLOOK_OFF_XP}));
    EXPECT_TRUE(m_frame->GetToolbars().IsShown(id));
    // The view menu and the pane menu list it; the pane menu ends with the customise command.
    EXPECT_NE(m_frame->GetMenuBar()->FindItem(WxId(id)), nullptr);
    std::unique_ptr<wxMenu> panes = m_frame->GetToolbars().CreatePaneMenu();
    std::vector<std::string> labels;
    for (wxMenuItem* item : panes->GetMenuItems())
        labels.push_back(item->IsSeparator() ? "-" : item->GetItemLabel().utf8_string());
    EXPECT_EQ(labels, (std::vector<std::string>{"标准", "我的工具", "文件视图", "输出", "常用命令",
                                                "UI工具箱", "-", "自定义..."}));

    Answer(wxYES);
    Command(ID_RESET_LAYOUT);
    ASSERT_TRUE(PumpUntil([this] { return m_app->GetMainFrame() == nullptr; }));
    m_app->ExitInstance();
    ASSERT_TRUE(m_app->InitInstance());
    m_frame = m_app->GetMainFrame();
    EXPECT_EQ(m_frame->GetToolbars().Find(id), nullptr);
    EXPECT_EQ(m_frame->GetToolbars().Defs().size(), 1u);
}

TEST_F(FrameExtrasTest, CustomiseDialogLimitsUserToolbarsRenamesDeletesAndResets) {
    ToolbarSet& set = m_frame->GetToolbars();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(set.CreateUserToolbar(""), ID_VIEW_USER_TOOLBAR_FIRST + i);
    EXPECT_EQ(set.CreateUserToolbar("eleventh"), 0);
    EXPECT_EQ(set.Find(ID_VIEW_USER_TOOLBAR_LAST)->name, "自定义10");
    EXPECT_TRUE(set.Delete(ID_VIEW_USER_TOOLBAR_FIRST + 3));
    EXPECT_FALSE(set.Delete(kStandardToolbarId));
    // A freed id is given again.
    EXPECT_EQ(set.CreateUserToolbar("again"), ID_VIEW_USER_TOOLBAR_FIRST + 3);

    WhenShown<CCustomizeDlg>([&](CCustomizeDlg* dialog) {
        wxCheckListBox* list = dialog->GetToolbarList();
        Select(list, T("again"));
        dialog->GetNameField()->ChangeValue(T("renamed"));
        Click(dialog->GetButton("重命名(&E)"));
        Select(list, T("renamed"));
        Click(dialog->GetButton("删除(&D)"));
        // The standard toolbar: a command removed, then reset.
        dialog->GetTargetChoice()->SetSelection(0);
        wxCommandEvent choice(wxEVT_CHOICE, dialog->GetTargetChoice()->GetId());
        dialog->GetTargetChoice()->ProcessWindowEvent(choice);
        Select(dialog->GetButtonList(), T("剪切"));
        Click(dialog->GetButton("< 移除(&R)"));
        Select(list, T("标准"));
        EXPECT_FALSE(dialog->GetButton("删除(&D)")->IsEnabled());
        dialog->EndModal(wxID_CANCEL);
    });
    Command(ID_VIEW_CUSTOMIZE);
    EXPECT_EQ(set.Find(ID_VIEW_USER_TOOLBAR_FIRST + 3), nullptr);
    const std::vector<int>& standard = set.Find(kStandardToolbarId)->commands;
    EXPECT_EQ(std::count(standard.begin(), standard.end(), ID_EDIT_CUT), 0);
    EXPECT_EQ(set.ToolBar(kStandardToolbarId)->FindTool(WxId(ID_EDIT_CUT)), nullptr);
    set.ResetStandard();
    EXPECT_EQ(set.Find(kStandardToolbarId)->commands, StandardToolbarCommands());
    EXPECT_NE(set.ToolBar(kStandardToolbarId)->FindTool(WxId(ID_EDIT_CUT)), nullptr);
}

// With a toolbar selected its name stands in the name field; 新建 still gives each new toolbar a
// name of its own, which then stands in the field for the author to change.
TEST_F(FrameExtrasTest, NewToolbarsGetNamesOfTheirOwn) {
    CCustomizeDlg* dialog = nullptr;
    wxCheckListBox* list = nullptr;
    std::vector<std::string> fieldAfterNew;
    auto clickNew = [&] { testing_support::ClickOnScreen(dialog->GetButton("新建(&N)")); };
    auto toolbars = [&] { return m_frame->GetToolbars().Defs().size(); };
    auto afterNew = [&](size_t count) {
        return [&, count] {
            if (toolbars() != count)
                return false;
            fieldAfterNew.push_back(dialog->GetNameField()->GetValue().utf8_string());
            return true;
        };
    };
    testing_support::ModalScript script;
    script
        .Then(
            "shown",
            [&] {
                dialog = FindDialog<CCustomizeDlg>();
                return dialog && dialog->IsModal();
            },
            [&] {
                dialog->GetPages()->SetSelection(1);
                list = dialog->GetToolbarList();
                dialog->Raise();
                list->SetFocus();
            })
        .Then(
            "focused", [&] { return wxWindow::FindFocus() == list; },
            [] { wxUIActionSimulator().Char(WXK_HOME); })
        .Then(
            "标准 selected", [&] { return dialog->GetNameField()->GetValue() == T("标准"); },
            clickNew)
        .Then("first new toolbar", afterNew(2), clickNew)
        .Then("second new toolbar", afterNew(3), [&] { dialog->EndModal(wxID_CANCEL); });
    script.Start();
    Command(ID_VIEW_CUSTOMIZE);
    ASSERT_TRUE(script.Finished()) << script.StuckAt();

    std::vector<std::string> names;
    for (const ToolbarDef& def : m_frame->GetToolbars().Defs())
        names.push_back(def.name);
    EXPECT_EQ(names, (std::vector<std::string>{"标准", "自定义1", "自定义2"}));
    EXPECT_EQ(fieldAfterNew, (std::vector<std::string>{"自定义1", "自定义2"}));
}

namespace {

// The frame as the X server shows it, taken by an outside program as a user's screenshot
// would be.
wxImage FrameImage(CMainFrame* frame, const std::filesystem::path& file) {
    frame->Refresh();
    frame->Update();
    EXPECT_TRUE(PumpUntilQuiet());
    std::string command = "import -window root '" + file.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    wxImage image(file.string(), wxBITMAP_TYPE_PNG);
    return image.IsOk() ? image.GetSubImage(frame->GetScreenRect()) : image;
}

int ActiveLookItems(CMainFrame* frame, int* active) {
    int count = 0;
    for (int look = ID_VIEW_APPLOOK_WIN_2000; look <= ID_VIEW_APPLOOK_OFF_2007_AQUA; ++look) {
        wxMenuItem* item = frame->GetMenuBar()->FindItem(WxId(look));
        if (item && item->GetKind() == wxITEM_RADIO &&
            gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item->GetMenuItem()))) {
            ++count;
            *active = look;
        }
    }
    return count;
}

} // namespace

TEST_F(FrameExtrasTest, LookChangesTheFrameVisiblyIsOneRadioChoiceAndSurvivesARestart) {
    Open("a.lua");
    m_frame->Raise();
    m_frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    int active = 0;
    EXPECT_EQ(ActiveLookItems(m_frame, &active), 1);
    EXPECT_EQ(active, kDefaultAppLook);
    wxImage before = FrameImage(m_frame, m_temp / "before.png");
    SaveScreenIfAsked("look_vs2005");

    Command(ID_VIEW_APPLOOK_OFF_2007_BLACK);
    ASSERT_EQ(m_frame->GetAppLook(), ID_VIEW_APPLOOK_OFF_2007_BLACK);
    m_frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    wxImage after = FrameImage(m_frame, m_temp / "after.png");
    SaveScreenIfAsked("look_office2007_black");
    ASSERT_EQ(before.GetSize(), after.GetSize());
    size_t changed = 0;
    const unsigned char* a = before.GetData();
    const unsigned char* b = after.GetData();
    for (size_t i = 0; i < size_t(before.GetWidth()) * before.GetHeight() * 3; i += 3)
        changed += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    // Captions, toolbar band, tabs and dock background all change: far more than a few pixels.
    EXPECT_GT(changed, size_t(before.GetWidth()) * 20) << changed;
    // The look in the other menu took the single radio mark.
    EXPECT_EQ(ActiveLookItems(m_frame, &active), 1);
    EXPECT_EQ(active, ID_VIEW_APPLOOK_OFF_2007_BLACK);

    Restart();
    EXPECT_EQ(m_frame->GetAppLook(), ID_VIEW_APPLOOK_OFF_2007_BLACK);
    m_frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_EQ(ActiveLookItems(m_frame, &active), 1);
    EXPECT_EQ(active, ID_VIEW_APPLOOK_OFF_2007_BLACK);
}

TEST_F(FrameExtrasTest, StatusBarShowsLockIndicatorsAndCommandPrompts) {
    wxStatusBar* status = m_frame->GetStatusBar();
    ASSERT_EQ(status->GetFieldsCount(), 4);
    m_frame->Raise();
    bool capsWasOn = wxGetKeyState(WXK_CAPITAL);
    wxUIActionSimulator sim;
    sim.Char(WXK_CAPITAL);
    EXPECT_TRUE(PumpUntil([&] { return (status->GetStatusText(1) == "CAP") != capsWasOn; }))
        << status->GetStatusText(1);
    sim.Char(WXK_CAPITAL);
    EXPECT_TRUE(PumpUntil([&] { return (status->GetStatusText(1) == "CAP") == capsWasOn; }));

    // A highlighted menu item puts its prompt in the first field.
    wxMenuEvent highlight(wxEVT_MENU_HIGHLIGHT, WxId(ID_RESET_LAYOUT));
    highlight.SetEventObject(m_frame);
    m_frame->ProcessWindowEvent(highlight);
    EXPECT_EQ(status->GetStatusText(0), T("恢复窗口的初始布局并重新启动"));

    // The pointer over a toolbar button shows that button's prompt.
    wxAuiToolBar* bar = m_frame->GetMainToolBar();
    ASSERT_TRUE(PumpUntil([&] { return bar->IsShownOnScreen(); }));
    wxRect rect = bar->GetToolRect(WxId(ID_SAVE_ALL));
    sim.MouseMove(bar->ClientToScreen(rect.GetPosition() + rect.GetSize() / 2));
    EXPECT_TRUE(PumpUntil([&] { return status->GetStatusText(0) == T("保存所有活动文档"); }))
        << status->GetStatusText(0);
}
