#include <filesystem>
#include <fstream>

#include <gtk/gtk.h>

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/stockitem.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "editor/scintilla_ctrl.h"
#include "editor/scintilla_doc.h"
#include "editor/scintilla_view.h"
#include "editor/vemt_doc.h"
#include "editor/vemt_view.h"
#include "platform/command_ids.h"
#include "platform/ui_helpers.h"
#include "platform/view_tree.h"
#include "project/file_view.h"
#include "services/shell_util.h"
#include "shell_fixture.h"
#include "tests/support/modal_script.h"
#include "tests/support/window_manager.h"

using shell_test::PumpUntil;
using shell_test::ShellTest;

namespace {

struct StateCase {
    bool connected;
    bool running;
    bool run, stop, connect, disconnect;
};

} // namespace

TEST_F(ShellTest, CommandStatesFollowConnectedAndRunningFlags) {
    const StateCase cases[] = {
        {false, false, false, false, true, false},
        {true, false, true, false, false, true},
        {true, true, false, true, false, true},
        {false, true, false, false, true, false},
    };
    for (const StateCase& c : cases) {
        auto state = std::make_unique<FixedDeviceState>();
        state->connected = c.connected;
        state->running = c.running;
        m_app->SetDeviceState(std::move(state));
        m_frame->UpdateCommandStates();
        SCOPED_TRACE(testing::Message() << "connected " << c.connected << " running " << c.running);
        EXPECT_EQ(m_frame->IsCommandEnabled(ID_RUN_SCRIPT), c.run);
        EXPECT_EQ(m_frame->IsCommandEnabled(ID_STOP_SCRIPT), c.stop);
        EXPECT_EQ(m_frame->IsCommandEnabled(ID_CONNECT_DEVICE), c.connect);
        EXPECT_EQ(m_frame->IsCommandEnabled(ID_DISCONNECT_DEVICE), c.disconnect);
        EXPECT_EQ(m_frame->GetMainToolBar()->GetToolEnabled(WxId(ID_RUN_SCRIPT)), c.run);
        EXPECT_EQ(m_frame->GetMainToolBar()->GetToolEnabled(WxId(ID_STOP_SCRIPT)), c.stop);
    }
    // The idle pass alone picks up a change.
    auto connected = std::make_unique<FixedDeviceState>();
    connected->connected = true;
    m_app->SetDeviceState(std::move(connected));
    EXPECT_TRUE(
        PumpUntil([&] { return m_frame->GetMainToolBar()->GetToolEnabled(WxId(ID_RUN_SCRIPT)); }));
    // Save all and publish need an active document.
    EXPECT_FALSE(m_frame->IsCommandEnabled(ID_SAVE_ALL));
    EXPECT_FALSE(m_frame->IsCommandEnabled(ID_PUBLISH_SCRIPT));
}

TEST_F(ShellTest, RunWithoutAnOpenDocumentAsksForOne) {
    wxCommandEvent run(wxEVT_MENU, WxId(ID_RUN_SCRIPT));
    m_frame->GetEventHandler()->ProcessEvent(run);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"请先打开要运行项目中的任意一个文件"});
}

TEST_F(ShellTest, DeviceLostFromAWorkerShowsItsBoxOnTheUserInterfaceThread) {
    std::thread worker([this] { m_frame->OnDeviceLost(); });
    worker.join();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(PumpUntil([&] { return !Boxes().empty(); }));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"设备断开连接，请重新连接"});
}

TEST_F(ShellTest, ResetLayoutAnsweredYesClearsWorkspaceAndRestartsWithFullPath) {
    wxConfigBase::Get()->Write("/Workspace/Perspective", "something");
    wxConfigBase::Get()->Flush();
    m_app->SetCommandLine({"--flag", "file.lua"});
    Answer(wxYES);
    wxCommandEvent reset(wxEVT_MENU, WxId(ID_RESET_LAYOUT));
    m_frame->GetEventHandler()->ProcessEvent(reset);
    EXPECT_TRUE(PumpUntil([&] { return m_app->GetMainFrame() == nullptr; }));
    m_app->ExitInstance();
    ASSERT_EQ(m_spawned.size(), 1u);
    EXPECT_EQ(m_spawned[0][0], '/');
    EXPECT_TRUE(std::filesystem::equivalent(m_spawned[0], "/proc/self/exe"));
    EXPECT_EQ(m_spawnedArgs, (std::vector<std::string>{"--flag", "file.lua"}));
    std::string profile = testing_support::ReadFileBytes(m_temp / "config" / "vemt" / "vemt.conf");
    EXPECT_EQ(profile.find("Perspective"), std::string::npos) << profile;
    EXPECT_EQ(Boxes().at(0), "重置窗口布局会重新启动软件，确定重置吗?");
}

TEST_F(ShellTest, ResetLayoutAnsweredNoChangesNothing) {
    Answer(wxNO);
    m_app->ResetLayout();
    EXPECT_TRUE(shell_test::PumpUntilQuiet());
    EXPECT_NE(m_app->GetMainFrame(), nullptr);
    EXPECT_FALSE(m_app->IsRestartPending());
}

TEST_F(ShellTest, ResetLayoutWhoseCloseIsCancelledDropsTheRestart) {
    std::string path = (m_temp / "a.lua").string();
    testing_support::WriteFileBytes(path, "print(1)\n");
    ASSERT_EQ(m_frame->OpenDocumentAtLine(path, 1, kDocScript), 1);
    auto* view = dynamic_cast<CvemtView*>(GetActiveView());
    ASSERT_NE(view, nullptr);
    view->GetCtrl()->AppendText("x");
    ASSERT_TRUE(view->GetDocument()->IsModified());

    Answer(wxYES);    // reset
    Answer(wxCANCEL); // the save prompt
    m_app->ResetLayout();
    EXPECT_TRUE(shell_test::PumpUntilQuiet());
    EXPECT_NE(m_app->GetMainFrame(), nullptr);
    EXPECT_FALSE(m_app->IsRestartPending());
    view->GetDocument()->Modify(false);
    EXPECT_TRUE(m_spawned.empty());
}

TEST_F(ShellTest, FailedRestartIsReported) {
    m_spawnResult = false;
    Answer(wxYES);
    m_app->ResetLayout();
    EXPECT_TRUE(PumpUntil([&] { return m_app->GetMainFrame() == nullptr; }));
    m_app->ExitInstance();
    ASSERT_EQ(m_spawned.size(), 1u);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].rfind("无法重新启动程序", 0), 0u) << Boxes()[1];
}

TEST_F(ShellTest, DocumentOpensAsATabAndSaveAllSavesModifiedDocumentsOnly) {
    std::string a = (m_temp / "a.lua").string();
    std::string b = (m_temp / "b.lua").string();
    testing_support::WriteFileBytes(a, "a = 1\n");
    testing_support::WriteFileBytes(b, "b = 1\n");
    ASSERT_EQ(m_frame->OpenDocumentAtLine(a, 0, kDocScript), 1);
    ASSERT_EQ(m_frame->OpenDocumentAtLine(b, 0, kDocScript), 1);
    EXPECT_EQ(m_frame->GetClientWindow()->GetPageCount(), 2u);
    // The same file again only brings its tab forward.
    ASSERT_EQ(m_frame->OpenDocumentAtLine(a, 0, kDocScript), 1);
    EXPECT_EQ(m_frame->GetClientWindow()->GetPageCount(), 2u);
    auto* view = dynamic_cast<CvemtView*>(GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument()->GetFilename().utf8_string(), a);

    view->GetCtrl()->AppendText("-- more\n");
    // Changed on disk behind the unmodified document: Save All must not write it back.
    testing_support::WriteFileBytes(b, "b = 2\n");
    m_frame->UpdateCommandStates();
    EXPECT_TRUE(m_frame->IsCommandEnabled(ID_SAVE_ALL));
    wxCommandEvent saveAll(wxEVT_MENU, WxId(ID_SAVE_ALL));
    m_frame->GetEventHandler()->ProcessEvent(saveAll);
    EXPECT_EQ(testing_support::ReadFileBytes(a), "a = 1\n-- more\n");
    EXPECT_EQ(testing_support::ReadFileBytes(b), "b = 2\n");
    EXPECT_FALSE(view->GetDocument()->IsModified());
}

TEST_F(ShellTest, ScriptsKeepTheirGbkBytes) {
    std::string path = (m_temp / "gbk.lua").string();
    const std::string gbk = "print(\"\xC4\xE3\xBA\xC3\")\n"; // 你好
    testing_support::WriteFileBytes(path, gbk);
    ASSERT_EQ(m_frame->OpenDocumentAtLine(path, 0, kDocScript), 1);
    auto* view = dynamic_cast<CvemtView*>(GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetCtrl()->GetText().utf8_string(), "print(\"你好\")\n");
    view->GetCtrl()->AppendText("\n");
    ASSERT_TRUE(view->GetDocument()->Save());
    EXPECT_EQ(testing_support::ReadFileBytes(path), gbk + "\n");
}

TEST_F(ShellTest, CtrlCInAnEditorCopiesAndOpensNoDeviceDialog) {
    std::string path = (m_temp / "copy.lua").string();
    testing_support::WriteFileBytes(path, "local copied = 42\n");
    ASSERT_EQ(m_frame->OpenDocumentAtLine(path, 0, kDocScript), 1);
    auto* view = dynamic_cast<CvemtView*>(GetActiveView());
    ASSERT_NE(view, nullptr);
    wxStyledTextCtrl* editor = view->GetCtrl();
    m_frame->Raise();
    editor->SetFocus();
    editor->SetSelection(6, 12);
    SetClipboardText("before");
    bool connectCalled = false;
    m_frame->Bind(
        wxEVT_MENU,
        [&](wxCommandEvent& e) {
            connectCalled = true;
            e.Skip();
        },
        WxId(ID_CONNECT_DEVICE));
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == editor; }));

    wxUIActionSimulator sim;
    sim.KeyDown('C', wxMOD_CONTROL);
    sim.KeyUp('C', wxMOD_CONTROL);
    EXPECT_TRUE(PumpUntil([&] { return GetClipboardText() == "copied"; }, 3000))
        << GetClipboardText();
    EXPECT_FALSE(connectCalled);
    EXPECT_TRUE(Boxes().empty());
    // The frame's copy command (the accelerator's target) copies from the focused editor too.
    editor->SetSelection(0, 5);
    wxCommandEvent copy(wxEVT_MENU, WxId(ID_EDIT_COPY));
    m_frame->GetEventHandler()->ProcessEvent(copy);
    EXPECT_EQ(GetClipboardText(), "local");
}

TEST_F(ShellTest, ActivatingAScriptOrLayoutTabBringsItsPaneForward) {
    std::string lua = (m_temp / "s.lua").string();
    std::string ui = (m_temp / "l.ui").string();
    testing_support::WriteFileBytes(lua, "x = 1\n");
    testing_support::WriteFileBytes(ui, "<ui/>\n");
    ASSERT_EQ(m_frame->OpenDocumentAtLine(ui, 0, kDocLayout), 1);
    ASSERT_EQ(m_frame->OpenDocumentAtLine(lua, 0, kDocScript), 1);
    PumpUntil([&] { return m_frame->GetRightTabs()->GetSelection() == 0; });
    EXPECT_EQ(m_frame->GetRightTabs()->GetSelection(), 0);
    m_frame->GetClientWindow()->SetSelection(0);
    PumpUntil([&] { return m_frame->GetRightTabs()->GetSelection() == 1; });
    EXPECT_EQ(m_frame->GetRightTabs()->GetSelection(), 1);
}

TEST_F(ShellTest, CloseOthersFromTheTabMenuKeepsOnlyTheChosenTab) {
    std::vector<std::string> paths;
    for (const char* name : {"one.lua", "two.lua", "three.lua"}) {
        paths.push_back((m_temp / name).string());
        testing_support::WriteFileBytes(paths.back(), "x = 1\n");
        ASSERT_EQ(m_frame->OpenDocumentAtLine(paths.back(), 0, kDocScript), 1);
    }
    wxAuiNotebook* tabs = m_frame->GetClientWindow();
    ASSERT_EQ(tabs->GetPageCount(), 3u);
    // The tab menu remembers its notebook and makes the clicked tab active; the menu itself is
    // dismissed at once.
    wxAuiNotebookEvent rightUp(wxEVT_AUINOTEBOOK_TAB_RIGHT_UP, tabs->GetId());
    rightUp.SetEventObject(tabs);
    rightUp.SetSelection(1);
    wxTimer dismiss;
    dismiss.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxUIActionSimulator().Char(WXK_ESCAPE); });
    dismiss.StartOnce(200);
    tabs->GetEventHandler()->ProcessEvent(rightUp);
    EXPECT_EQ(tabs->GetSelection(), 1);

    wxCommandEvent closeOthers(wxEVT_MENU, WxId(ID_CLOSE_OTHERS));
    m_frame->GetEventHandler()->ProcessEvent(closeOthers);
    ASSERT_TRUE(PumpUntil([&] { return tabs->GetPageCount() == 1; }));
    auto* view = dynamic_cast<CvemtView*>(GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument()->GetFilename().utf8_string(), paths[1]);
}

TEST_F(ShellTest, ScriptLogFromAWorkerShowsResolvedErrorLines) {
    std::string base = (m_temp / "p").string() + "/";
    std::filesystem::create_directories(base + "脚本");
    testing_support::WriteFileBytes(base + "脚本/main.lua", "x = 1\n");
    std::thread worker([&] {
        m_frame->OnScriptLog(12, "脚本/main.lua", "boom", base.c_str());
        m_frame->OnScriptLog(0, "", "done exit_script", nullptr);
    });
    ASSERT_TRUE(PumpUntil([&] { return LogText().find("脚本退出") != std::string::npos; }));
    worker.join();
    std::string log = LogText();
    EXPECT_NE(log.find(" [文件:" + base + "脚本/main.lua 行号:12] boom\n"), std::string::npos)
        << log;
}

TEST_F(ShellTest, TitleFollowsTheActiveDocument) {
    EXPECT_TRUE(PumpUntil([&] { return m_frame->GetTitle() == "Quobin"; }));
    std::string main = (m_temp / "main.lua").string();
    std::string util = (m_temp / "util.lua").string();
    testing_support::WriteFileBytes(main, "x = 1\n");
    testing_support::WriteFileBytes(util, "y = 1\n");
    ASSERT_EQ(m_frame->OpenDocumentAtLine(main, 0, kDocScript), 1);
    EXPECT_TRUE(PumpUntil([&] { return m_frame->GetTitle() == "main.lua - Quobin"; }))
        << m_frame->GetTitle();
    ASSERT_EQ(m_frame->OpenDocumentAtLine(util, 0, kDocScript), 1);
    EXPECT_TRUE(PumpUntil([&] { return m_frame->GetTitle() == "util.lua - Quobin"; }))
        << m_frame->GetTitle();
    // A click on the other tab.
    wxAuiNotebook* tabs = m_frame->GetClientWindow();
    tabs->SetSelection(0);
    EXPECT_TRUE(PumpUntil([&] { return m_frame->GetTitle() == "main.lua - Quobin"; }))
        << m_frame->GetTitle();
    ASSERT_TRUE(wxDocManager::GetDocumentManager()->CloseDocuments());
    EXPECT_TRUE(PumpUntil([&] { return m_frame->GetTitle() == "Quobin"; })) << m_frame->GetTitle();
}

namespace {

class PlacementTest : public ShellTest {
protected:
    // Ends the program as the user does and starts it again on the same profile.
    void Restart() {
        m_frame->Close();
        ASSERT_TRUE(PumpUntil([this] { return m_app->GetMainFrame() == nullptr; }));
        m_app->ExitInstance();
        EXPECT_TRUE(shell_test::PumpUntilQuiet());
        ASSERT_TRUE(m_app->InitInstance());
        m_frame = m_app->GetMainFrame();
        ASSERT_NE(m_frame, nullptr);
        EXPECT_TRUE(shell_test::PumpUntilQuiet());
    }
    // A profile with this placement; none for a first start.
    void WriteProfile(const char* rect, bool maximized) {
        wxConfigBase* config = wxConfigBase::Get();
        if (!rect) {
            config->DeleteGroup("/Workspace/WindowPlacement");
        } else {
            config->Write("/Workspace/WindowPlacement/MainWindowRect", rect);
            config->Write("/Workspace/WindowPlacement/Maximized", maximized);
        }
        config->Flush();
    }
    // Starts again on a profile that holds this placement (none: a first start).
    void StartWith(const char* rect, bool maximized) {
        m_frame->Close();
        ASSERT_TRUE(PumpUntil([this] { return m_app->GetMainFrame() == nullptr; }));
        m_app->ExitInstance();
        WriteProfile(rect, maximized);
        ASSERT_TRUE(m_app->InitInstance());
        m_frame = m_app->GetMainFrame();
        ASSERT_NE(m_frame, nullptr);
    }
    void StartWindowManager() {
        m_manager = std::make_unique<testing_support::WindowManager>();
        ASSERT_TRUE(m_manager->Started());
        ASSERT_TRUE(PumpUntil(&testing_support::WindowManager::Running, kWindowManagerWaitMs));
    }
    bool ComesTo(const wxRect& rect) {
        return PumpUntil([&] { return m_frame->GetRect() == rect; }, kWindowManagerWaitMs);
    }
    std::string RectText() const {
        const wxRect rect = m_frame->GetRect();
        return std::to_string(rect.x) + "," + std::to_string(rect.y) + " " +
               std::to_string(rect.width) + "x" + std::to_string(rect.height);
    }
    // Where a first start puts the window: its standard size, centred in the work area.
    static wxRect FirstPlace() {
        const wxRect area = wxDisplay(0u).GetClientArea();
        return wxRect(area.x + (area.width - 1280) / 2, area.y + (area.height - 860) / 2, 1280,
                      860);
    }

    // The window manager answers in its own time, slowly on a loaded machine.
    static constexpr int kWindowManagerWaitMs = 30000;
    std::unique_ptr<testing_support::WindowManager> m_manager;
};

} // namespace

TEST_F(PlacementTest, SizeAndPositionComeBackAtTheNextStart) {
    const wxRect placed(130, 70, 900, 640);
    m_frame->SetSize(placed);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->GetRect() == placed; })) << m_frame->GetRect().x;
    Restart();
    EXPECT_TRUE(PumpUntil([&] { return m_frame->GetRect() == placed; }))
        << m_frame->GetRect().x << "," << m_frame->GetRect().y << " " << m_frame->GetRect().width
        << "x" << m_frame->GetRect().height;
}

TEST_F(PlacementTest, APlacementThatFitsNoScreenFallsBackToTheDefault) {
    const wxSize standard = m_frame->GetSize();
    for (const char* rect : {"5000,5000,900,640", "0,0,90000,640", "nonsense"}) {
        m_frame->SetSize(wxRect(20, 20, 700, 500));
        ASSERT_TRUE(PumpUntil([&] { return m_frame->GetSize() == wxSize(700, 500); }));
        StartWith(rect, false);
        EXPECT_TRUE(PumpUntil([&] { return m_frame->GetSize() == standard; })) << rect;
        EXPECT_TRUE(wxRect(0, 0, 1600, 1000).Contains(m_frame->GetRect())) << rect;
    }
}

// What a window manager's frame may add to the outer size (openbox: 2 by 6 pixels).
constexpr int kFrameSlack = 16;

// Without a window manager and then with one (openbox places new windows at the top left):
// the first start centres the window on the screen, a later one puts it where it was.
TEST_F(PlacementTest, TheWindowComesUpCentredAtFirstAndThenWhereItWas) {
    for (bool managed : {false, true}) {
        SCOPED_TRACE(managed ? "openbox" : "no window manager");
        if (managed)
            StartWindowManager();
        // Until the window manager has taken the frame, it tells where the frame asked to be.
        auto placed = [&](const wxRect& rect) {
            return (!managed || PumpUntil([&] { return testing_support::IsManaged(m_frame); },
                                          kWindowManagerWaitMs)) &&
                   ComesTo(rect);
        };
        StartWith(nullptr, false);
        EXPECT_TRUE(placed(FirstPlace())) << RectText();
        StartWith("200,100,900,640", false);
        EXPECT_TRUE(placed(wxRect(200, 100, 900, 640))) << RectText();
    }
}

// Closed and started again under a window manager, the window comes up in its place at its size
// at once: no other size is seen on the way (it used to be mapped at its smallest in the corner,
// then moved and sized, and drawn twice), and the frame's size is kept for that.
TEST_F(PlacementTest, ASecondStartComesUpInItsPlaceAtOnce) {
    StartWindowManager();
    const wxRect placed(200, 100, 900, 640);
    StartWith("200,100,900,640", false);
    ASSERT_TRUE(PumpUntil([&] { return testing_support::IsManaged(m_frame); }));
    ASSERT_TRUE(ComesTo(placed)) << RectText();
    m_frame->Close();
    ASSERT_TRUE(PumpUntil([this] { return m_app->GetMainFrame() == nullptr; }));
    m_app->ExitInstance();
    EXPECT_TRUE(wxConfigBase::Get()->HasEntry("/Workspace/WindowPlacement/FrameSize"));
    ASSERT_TRUE(m_app->InitInstance());
    m_frame = m_app->GetMainFrame();
    ASSERT_NE(m_frame, nullptr);
    // The size of the window's inside as the X server has it, each time the frame hears of a
    // change.
    std::vector<wxSize> seen;
    auto look = [&](wxEvent& event) {
        event.Skip();
        GdkWindow* window = gtk_widget_get_window(m_frame->GetHandle());
        if (!window || !gdk_window_is_visible(window))
            return;
        const wxSize inside(gdk_window_get_width(window), gdk_window_get_height(window));
        if (seen.empty() || seen.back() != inside)
            seen.push_back(inside);
    };
    m_frame->Bind(wxEVT_SIZE, look);
    m_frame->Bind(wxEVT_MOVE, look);
    ASSERT_TRUE(PumpUntil([&] { return testing_support::IsManaged(m_frame); }));
    EXPECT_TRUE(ComesTo(placed)) << RectText();
    EXPECT_TRUE(shell_test::PumpUntilQuiet());
    wxCommandEvent settled; // and the size it settled at (the events may all have come before)
    look(settled);
    std::string shown;
    for (const wxSize& size : seen)
        shown += " " + std::to_string(size.x) + "x" + std::to_string(size.y);
    EXPECT_EQ(seen.size(), 1u) << shown;
}

// Maximised with the title bar's button and ended; started again, it comes up maximised, and
// un-maximised it has the size and place it had before.
TEST_F(PlacementTest, AWindowMaximisedOnItsTitleBarKeepsItsNormalPlacement) {
    StartWindowManager();
    StartWith(nullptr, false);
    const wxRect normal = FirstPlace();
    // Taken by the window manager and shown at its size (GTK maps the frame smaller first).
    ASSERT_TRUE(PumpUntil([&] { return testing_support::IsManaged(m_frame); }));
    ASSERT_TRUE(ComesTo(normal)) << RectText();
    ASSERT_TRUE(testing_support::ClickMaximizeButton(m_frame, true));
    ASSERT_TRUE(PumpUntil([&] { return m_frame->IsMaximized(); }, kWindowManagerWaitMs));
    Restart();
    wxConfigBase* config = wxConfigBase::Get();
    EXPECT_EQ(config->Read("/Workspace/WindowPlacement/MainWindowRect").utf8_string(),
              std::to_string(normal.x) + "," + std::to_string(normal.y) + ",1280,860");
    EXPECT_TRUE(config->ReadBool("/Workspace/WindowPlacement/Maximized", false));
    ASSERT_TRUE(PumpUntil([&] { return m_frame->IsMaximized(); }, kWindowManagerWaitMs));
    ASSERT_TRUE(testing_support::ClickMaximizeButton(m_frame, false));
    EXPECT_TRUE(ComesTo(normal)) << RectText();
}

TEST_F(PlacementTest, AMaximisedWindowComesBackMaximisedWithItsNormalSize) {
    testing_support::WindowManager manager;
    ASSERT_TRUE(manager.Started());
    // Asked again until the window manager is up and has taken the window.
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (!m_frame->IsMaximized())
                m_frame->Maximize(true);
            shell_test::PumpUntilQuiet();
            return m_frame->IsMaximized();
        },
        kWindowManagerWaitMs));
    Restart();
    EXPECT_TRUE(wxConfigBase::Get()->ReadBool("/Workspace/WindowPlacement/Maximized", false));
    EXPECT_TRUE(PumpUntil([&] { return m_frame->IsMaximized(); }, kWindowManagerWaitMs));

    // Un-maximised, it takes the normal size it had, though it never showed at that size.
    m_frame->Close();
    ASSERT_TRUE(PumpUntil([this] { return m_app->GetMainFrame() == nullptr; }));
    m_app->ExitInstance();
    WriteProfile("60,40,880,620", true);
    ASSERT_TRUE(m_app->InitInstance());
    m_frame = m_app->GetMainFrame();
    ASSERT_TRUE(PumpUntil([&] { return m_frame->IsMaximized(); }, kWindowManagerWaitMs));
    m_frame->Maximize(false);
    // Within the window manager's frame: whether the outer size counts the frame depends on when
    // the manager tells its extents, which a loaded machine moves around.
    const wxSize normal(880, 620);
    auto nearNormal = [&] {
        wxSize now = m_frame->GetSize();
        return now.x >= normal.x && now.x <= normal.x + kFrameSlack && now.y >= normal.y &&
               now.y <= normal.y + kFrameSlack;
    };
    EXPECT_TRUE(PumpUntil(nearNormal, kWindowManagerWaitMs))
        << m_frame->GetSize().x << "x" << m_frame->GetSize().y;
}

// The toolbar's help button, clicked: without a help file a box says where it is looked for.
TEST_F(ShellTest, HelpButtonOpensTheHelpFileOrSaysWhereItIsLookedFor) {
    std::vector<std::vector<std::string>> runs;
    m_run = [&](const std::vector<std::string>& argv, bool) {
        runs.push_back(argv);
        return true;
    };
    wxAuiToolBar* bar = m_frame->GetMainToolBar();
    const int help = WxId(ID_HELP_FINDER);
    auto clickHelp = [&] {
        m_frame->Raise();
        wxRect tool = bar->GetToolRect(help);
        ASSERT_FALSE(tool.IsEmpty());
        wxPoint at =
            bar->ClientToScreen(tool.GetPosition() + wxPoint(tool.width / 2, tool.height / 2));
        wxUIActionSimulator sim;
        sim.MouseMove(at.x, at.y);
        sim.MouseClick();
    };
    const std::string html = m_programDir + "/help.html";
    const std::string chm = m_programDir + "/help.chm";

    clickHelp();
    ASSERT_TRUE(PumpUntil([&] { return !Boxes().empty(); })) << "no box";
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{"没有找到帮助文件，帮助文件应放在:\n" + html + "\n" + chm});
    EXPECT_TRUE(runs.empty());

    // With a help file beside the program, it is handed to the desktop and nothing is said.
    m_dialogs.ClearBoxes();
    testing_support::WriteFileBytes(chm, "help");
    clickHelp();
    ASSERT_TRUE(PumpUntil([&] { return !runs.empty(); }));
    EXPECT_EQ(runs[0], (std::vector<std::string>{"xdg-open", chm}));
    EXPECT_TRUE(Boxes().empty());
    m_run = nullptr;
}

// The class library's own texts are Chinese: the new-document chooser (all three templates in
// view), its buttons, the stock labels of message boxes and the name of a new document.
TEST_F(ShellTest, NewDocumentChooserAndStockTextsAreChinese) {
    EXPECT_EQ(wxGetStockLabel(wxID_YES).utf8_string(), "是(&Y)");
    EXPECT_EQ(wxGetStockLabel(wxID_NO).utf8_string(), "否(&N)");
    EXPECT_EQ(wxGetStockLabel(wxID_CANCEL).utf8_string(), "取消(&C)");

    wxSingleChoiceDialog* chooser = nullptr;
    std::string title, prompt;
    std::vector<std::string> buttons;
    int rowsInView = 0;
    using testing_support::ModalScript;
    ModalScript script;
    script
        .Then(
            "chooser shown",
            [&] {
                for (wxWindow* window : wxTopLevelWindows)
                    if (auto* dialog = wxDynamicCast(window, wxSingleChoiceDialog))
                        if (dialog->IsModal() && dialog->IsShown())
                            chooser = dialog;
                return chooser != nullptr;
            },
            [&] {
                chooser->Raise();
                for (wxWindow* child : chooser->GetChildren())
                    if (auto* list = wxDynamicCast(child, wxListBox))
                        list->SetFocus();
            })
        .Then(
            "chooser focused", [&] { return ModalScript::FocusedModalDialog() == chooser; },
            [&] {
                title = chooser->GetTitle().utf8_string();
                for (wxWindow* child : chooser->GetChildren()) {
                    if (auto* text = wxDynamicCast(child, wxStaticText))
                        prompt = text->GetLabel().utf8_string();
                    if (auto* button = wxDynamicCast(child, wxButton))
                        buttons.push_back(button->GetLabel().utf8_string());
                    if (auto* list = wxDynamicCast(child, wxListBox))
                        rowsInView = list->GetCountPerPage();
                }
                // The second template, a layout.
                wxUIActionSimulator sim;
                sim.Char(WXK_DOWN);
                sim.Char(WXK_RETURN);
            });
    script.Start(20000);

    m_frame->Raise();
    m_frame->GetClientWindow()->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() != nullptr; }));
    wxUIActionSimulator sim;
    sim.KeyDown('N', wxMOD_CONTROL);
    sim.KeyUp('N', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil(
        [&] { return wxDocManager::GetDocumentManager()->GetDocumentsVector().size() == 1; },
        20000))
        << script.StuckAt();
    EXPECT_EQ(title, "模板");
    EXPECT_EQ(prompt, "选择文档模板");
    EXPECT_EQ(buttons, (std::vector<std::string>{"取消", "确定"}));
    EXPECT_GE(rowsInView, 3);
    wxDocument* doc = wxDocManager::GetDocumentManager()->GetDocumentsVector()[0];
    EXPECT_EQ(doc->GetUserReadableName().utf8_string(), "未命名1");
    EXPECT_EQ(doc->GetDocumentTemplate()->GetDescription().utf8_string(), "界面");
}

// The new-document chooser is asked through the application's dialogs: a choice made there makes
// a document of that template, and a cancelled one makes none.
TEST_F(ShellTest, NewDocumentChooserGoesThroughTheDialogs) {
    struct Case {
        int answer;
        const char* made; // the template's description, or null for no document
    };
    for (const Case& c : {Case{-1, nullptr}, Case{1, "界面"}}) {
        std::vector<std::string> offered;
        m_dialogs.SetOneChooser(
            [&](const std::string& text, const std::vector<std::string>& choices) {
                EXPECT_EQ(text, "选择文档模板");
                offered = choices;
                return c.answer;
            });
        wxDocManager* manager = wxDocManager::GetDocumentManager();
        manager->CreateNewDocument();
        EXPECT_GE(offered.size(), 3u);
        ASSERT_EQ(manager->GetDocumentsVector().size(), c.made ? 1u : 0u) << c.answer;
        if (c.made) {
            wxDocument* doc = manager->GetDocumentsVector()[0];
            EXPECT_EQ(doc->GetDocumentTemplate()->GetDescription().utf8_string(), c.made);
            EXPECT_EQ(offered[1], c.made);
            doc->Modify(false);
            doc->DeleteAllViews();
        }
    }
    m_dialogs.SetOneChooser(nullptr);
}

// Ctrl+O's chooser is asked through the application's dialogs, with the templates' filters: each
// file chosen opens with the template of its extension, in the order chosen, the next chooser
// starts in the folder of the first, a file no template takes is refused with a message (the
// others still open), and a cancelled chooser opens nothing.
TEST_F(ShellTest, OpenChooserGoesThroughTheDialogs) {
    const std::string folder = (m_temp / "scripts").string();
    wxFileName::Mkdir(wxString::FromUTF8(folder), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const std::string script = folder + "/主.lua", notes = folder + "/notes.txt",
                      other = folder + "/second.lua", layout = folder + "/form.ui";
    std::ofstream(script) << "print(1)\n";
    std::ofstream(notes) << "text\n";
    std::ofstream(other) << "print(2)\n";
    std::ofstream(layout) << "<UI/>\n";
    const std::string refused =
        "无法打开文件 " + notes + "\n只能打开脚本(*.lua)、界面(*.ui)、资源(*.rc)文件";
    struct Case {
        const char* name;
        bool answered;
        std::vector<std::string> chosen;
        std::vector<std::pair<std::string, std::string>> opened; // (description, file)
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"cancelled", false, {}, {}, {}},
        {"one script", true, {script}, {{"脚本", script}}, {}},
        {"a file no template takes", true, {notes}, {}, {refused}},
        {"several",
         true,
         {script, notes, other, layout},
         {{"脚本", script}, {"脚本", other}, {"界面", layout}},
         {refused}},
    };
    wxDocManager* manager = wxDocManager::GetDocumentManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_dialogs.ClearBoxes();
        m_dialogs.SetOpenChooser([&](const std::string&, std::vector<std::string>* paths) {
            *paths = c.chosen;
            return c.answered;
        });
        manager->CreateDocument(wxString(), 0);
        EXPECT_EQ(m_dialogs.LastFilter(), "脚本 (*.lua)|*.lua|界面 (*.ui)|*.ui|资源 (*.rc)|*.rc");
        EXPECT_TRUE(
            PumpUntil([&] { return manager->GetDocumentsVector().size() >= c.opened.size(); }));
        EXPECT_TRUE(shell_test::PumpUntilQuiet());
        std::vector<std::pair<std::string, std::string>> opened;
        for (wxDocument* doc : manager->GetDocumentsVector())
            opened.emplace_back(doc->GetDocumentTemplate()->GetDescription().utf8_string(),
                                doc->GetFilename().utf8_string());
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(m_dialogs.Boxes(), c.boxes);
        for (wxDocument* doc : manager->GetDocumentsVector())
            doc->DeleteAllViews();
    }
    EXPECT_EQ(m_dialogs.LastFolder(), folder);
    m_dialogs.SetOpenChooser(nullptr);
}

// A new script saved asks for its file through the application's dialogs, with its template's
// filter: a cancelled chooser saves nothing and the script stays modified; a chosen file is
// written and names the document and its tab.
TEST_F(ShellTest, SavingANewScriptAsksThroughTheDialogs) {
    wxDocManager* manager = wxDocManager::GetDocumentManager();
    wxDocTemplate* script = nullptr;
    for (wxDocTemplate* tmpl : manager->GetTemplatesVector())
        if (tmpl->GetDefaultExtension() == "lua")
            script = tmpl;
    ASSERT_NE(script, nullptr);
    wxDocument* doc = script->CreateDocument(wxString(), wxDOC_NEW);
    ASSERT_NE(doc, nullptr);
    auto* editor = dynamic_cast<CScintillaDoc*>(doc)->GetEditorView()->GetCtrl();
    editor->SetText("print(1)\n");
    ASSERT_TRUE(doc->IsModified());
    const std::string file = (m_temp / "新脚本.lua").string();
    for (bool chosen : {false, true}) {
        m_dialogs.SetSaveChooser([&](const std::string&, std::string* path) {
            *path = file;
            return chosen;
        });
        EXPECT_EQ(doc->Save(), chosen);
        EXPECT_EQ(m_dialogs.LastFilter(), "脚本 (*.lua)|*.lua");
        EXPECT_EQ(doc->IsModified(), !chosen);
        EXPECT_EQ(std::filesystem::exists(file), chosen);
    }
    EXPECT_EQ(doc->GetFilename().utf8_string(), file);
    EXPECT_EQ(doc->GetUserReadableName().utf8_string(), "新脚本.lua");
    wxWindow* tab = doc->GetFirstView()->GetFrame();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetLabel().utf8_string(), "新脚本.lua");
    m_dialogs.SetSaveChooser(nullptr);
    doc->DeleteAllViews();
}

namespace {

// The first text box one can type into below the window, brought forward in its notebook; null
// when there is none.
wxTextCtrl* TextBoxBelow(wxWindow* window) {
    if (auto* box = wxDynamicCast(window, wxTextCtrl)) {
        if (!box->IsEditable())
            return nullptr;
        for (wxWindow* page = box; page->GetParent(); page = page->GetParent())
            if (auto* tabs = wxDynamicCast(page->GetParent(), wxAuiNotebook))
                tabs->SetSelection(static_cast<size_t>(tabs->GetPageIndex(page)));
        return box;
    }
    for (wxWindow* child : window->GetChildren())
        if (wxTextCtrl* box = TextBoxBelow(child))
            return box;
    return nullptr;
}

} // namespace

// With no document open, the toolbar's edit commands act on the focused text only: disabled while
// the project tree has the keyboard (they did nothing there), and for a text box enabled as far as
// it can take them.
TEST_F(ShellTest, EditCommandsWithoutADocumentFollowTheFocusedText) {
    ASSERT_TRUE(wxDocManager::GetDocumentManager()->GetDocumentsVector().empty());
    auto enabled = [&](int id) { return m_frame->IsCommandEnabled(id); };
    wxWindow* tree = m_frame->GetFileView()->GetTree();
    tree->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == tree; }));
    for (int id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_UNDO})
        EXPECT_FALSE(enabled(id)) << id;
    m_frame->UpdateCommandStates(); // the toolbar shows it
    EXPECT_FALSE(m_frame->GetMainToolBar()->GetToolEnabled(WxId(ID_EDIT_CUT)));

    wxTextCtrl* box = TextBoxBelow(m_frame);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return box->IsShownOnScreen(); }));
    box->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == box; }));
    box->ChangeValue("mSleep");
    box->SetSelection(0, 2);
    for (int id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE})
        EXPECT_TRUE(enabled(id)) << id;
    box->SetSelection(2, 2);
    EXPECT_FALSE(enabled(ID_EDIT_CUT));
    EXPECT_FALSE(enabled(ID_EDIT_COPY));
    EXPECT_TRUE(enabled(ID_EDIT_PASTE));
}

// A pane floated out docks again where it was when its floating window's title bar is
// double-clicked (the window manager's request to maximise it, made here as the title bar
// makes it); floated again, it takes the size it floated at before, not the screen's.
TEST_F(ShellTest, AFloatedPaneDocksAgainWhenItsTitleAsksToMaximiseIt) {
    testing_support::WindowManager manager;
    ASSERT_TRUE(manager.Started());
    ASSERT_TRUE(PumpUntil(&testing_support::WindowManager::Running, 30000));
    wxAuiManager& docking = m_frame->GetAuiManager();
    wxWindow* output = m_frame->GetOutputWnd();
    auto floating = [&]() -> wxTopLevelWindow* {
        auto* frame = wxDynamicCast(wxGetTopLevelParent(output), wxTopLevelWindow);
        return frame && frame != m_frame ? frame : nullptr;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "floated again" : "floated first");
        wxAuiPaneInfo& pane = docking.GetPane(output).Float();
        if (round == 0)
            pane.FloatingSize(400, 220);
        docking.Update();
        ASSERT_TRUE(PumpUntil(
            [&] {
                return floating() && floating()->IsShownOnScreen() &&
                       testing_support::IsManaged(floating());
            },
            30000));
        wxTopLevelWindow* frame = floating();
        EXPECT_LT(frame->GetSize().x, 600);
        ASSERT_TRUE(shell_test::PumpUntilQuiet());
        // What a double-click on the title bar asks of the window manager.
        ASSERT_TRUE(testing_support::ClickMaximizeButton(frame, true));
        EXPECT_TRUE(PumpUntil([&] { return docking.GetPane(output).IsDocked(); }, 30000));
        EXPECT_TRUE(PumpUntil([&] { return wxGetTopLevelParent(output) == m_frame; }));
        EXPECT_TRUE(docking.GetPane(output).IsShown());
        EXPECT_EQ(docking.GetPane(output).dock_direction, wxAUI_DOCK_BOTTOM);
    }
}
