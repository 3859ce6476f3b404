#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/stockitem.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/core/shell_util.h"
#include "app/open_document.h"
#include "editor/scintilla_ctrl.h"
#include "editor/vemt_doc.h"
#include "editor/vemt_view.h"
#include "platform/command_ids.h"
#include "platform/ui_helpers.h"
#include "shell_fixture.h"
#include "tests/support/modal_script.h"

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
        DeviceStateOverride state;
        state.connected = c.connected;
        state.running = c.running;
        SetDeviceStateOverride(&state);
        frame_->UpdateCommandStates();
        SCOPED_TRACE(testing::Message() << "connected " << c.connected << " running " << c.running);
        EXPECT_EQ(frame_->IsCommandEnabled(ID_RUN_SCRIPT), c.run);
        EXPECT_EQ(frame_->IsCommandEnabled(ID_STOP_SCRIPT), c.stop);
        EXPECT_EQ(frame_->IsCommandEnabled(ID_CONNECT_DEVICE), c.connect);
        EXPECT_EQ(frame_->IsCommandEnabled(ID_DISCONNECT_DEVICE), c.disconnect);
        EXPECT_EQ(frame_->GetMainToolBar()->GetToolEnabled(WxId(ID_RUN_SCRIPT)), c.run);
        EXPECT_EQ(frame_->GetMainToolBar()->GetToolEnabled(WxId(ID_STOP_SCRIPT)), c.stop);
    }
    // The idle pass alone picks up a change.
    DeviceStateOverride connected;
    connected.connected = true;
    SetDeviceStateOverride(&connected);
    EXPECT_TRUE(
        PumpUntil([&] { return frame_->GetMainToolBar()->GetToolEnabled(WxId(ID_RUN_SCRIPT)); }));
    // Save all and publish need an active document.
    EXPECT_FALSE(frame_->IsCommandEnabled(ID_SAVE_ALL));
    EXPECT_FALSE(frame_->IsCommandEnabled(ID_PUBLISH_SCRIPT));
}

TEST_F(ShellTest, RunWithoutAnOpenDocumentAsksForOne) {
    wxCommandEvent run(wxEVT_MENU, WxId(ID_RUN_SCRIPT));
    frame_->GetEventHandler()->ProcessEvent(run);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"请先打开要运行项目中的任意一个文件"});
}

TEST_F(ShellTest, DeviceLostFromAWorkerShowsItsBoxOnTheUserInterfaceThread) {
    std::thread worker([this] { frame_->OnDeviceLost(); });
    worker.join();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(PumpUntil([&] { return !Boxes().empty(); }));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"设备断开连接，请重新连接"});
}

TEST_F(ShellTest, ResetLayoutAnsweredYesClearsWorkspaceAndRestartsWithFullPath) {
    wxConfigBase::Get()->Write("/Workspace/Perspective", "something");
    wxConfigBase::Get()->Flush();
    app_->SetCommandLine({"--flag", "file.lua"});
    Answer(wxYES);
    wxCommandEvent reset(wxEVT_MENU, WxId(ID_RESET_LAYOUT));
    frame_->GetEventHandler()->ProcessEvent(reset);
    EXPECT_TRUE(PumpUntil([&] { return app_->GetMainFrame() == nullptr; }));
    app_->ExitInstance();
    ASSERT_EQ(spawned_.size(), 1u);
    EXPECT_EQ(spawned_[0][0], '/');
    EXPECT_TRUE(std::filesystem::equivalent(spawned_[0], "/proc/self/exe"));
    EXPECT_EQ(spawnedArgs_, (std::vector<std::string>{"--flag", "file.lua"}));
    std::string profile = testing_support::ReadFileBytes(temp_ / "config" / "vemt" / "vemt.conf");
    EXPECT_EQ(profile.find("Perspective"), std::string::npos) << profile;
    EXPECT_EQ(Boxes().at(0), "重置窗口布局会重新启动软件，确定重置吗?");
}

TEST_F(ShellTest, ResetLayoutAnsweredNoChangesNothing) {
    Answer(wxNO);
    app_->ResetLayout();
    shell_test::Pump(50);
    EXPECT_NE(app_->GetMainFrame(), nullptr);
    EXPECT_FALSE(app_->IsRestartPending());
}

TEST_F(ShellTest, ResetLayoutWhoseCloseIsCancelledDropsTheRestart) {
    std::string path = (temp_ / "a.lua").string();
    testing_support::WriteFileBytes(path, "print(1)\n");
    ASSERT_EQ(OpenDocumentAtLine(path, 1, kDocScript), 1);
    auto* view = dynamic_cast<CvemtView*>(GetActiveView());
    ASSERT_NE(view, nullptr);
    view->GetCtrl()->AppendText("x");
    ASSERT_TRUE(view->GetDocument()->IsModified());

    Answer(wxYES);    // reset
    Answer(wxCANCEL); // the save prompt
    app_->ResetLayout();
    shell_test::Pump(50);
    EXPECT_NE(app_->GetMainFrame(), nullptr);
    EXPECT_FALSE(app_->IsRestartPending());
    view->GetDocument()->Modify(false);
    EXPECT_TRUE(spawned_.empty());
}

TEST_F(ShellTest, FailedRestartIsReported) {
    spawnResult_ = false;
    Answer(wxYES);
    app_->ResetLayout();
    EXPECT_TRUE(PumpUntil([&] { return app_->GetMainFrame() == nullptr; }));
    app_->ExitInstance();
    ASSERT_EQ(spawned_.size(), 1u);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].rfind("无法重新启动程序", 0), 0u) << Boxes()[1];
}

TEST_F(ShellTest, DocumentOpensAsATabAndSaveAllSavesModifiedDocumentsOnly) {
    std::string a = (temp_ / "a.lua").string();
    std::string b = (temp_ / "b.lua").string();
    testing_support::WriteFileBytes(a, "a = 1\n");
    testing_support::WriteFileBytes(b, "b = 1\n");
    ASSERT_EQ(OpenDocumentAtLine(a, 0, kDocScript), 1);
    ASSERT_EQ(OpenDocumentAtLine(b, 0, kDocScript), 1);
    EXPECT_EQ(frame_->GetClientWindow()->GetPageCount(), 2u);
    // The same file again only brings its tab forward.
    ASSERT_EQ(OpenDocumentAtLine(a, 0, kDocScript), 1);
    EXPECT_EQ(frame_->GetClientWindow()->GetPageCount(), 2u);
    auto* view = dynamic_cast<CvemtView*>(GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument()->GetFilename().utf8_string(), a);

    view->GetCtrl()->AppendText("-- more\n");
    // Changed on disk behind the unmodified document: Save All must not write it back.
    testing_support::WriteFileBytes(b, "b = 2\n");
    frame_->UpdateCommandStates();
    EXPECT_TRUE(frame_->IsCommandEnabled(ID_SAVE_ALL));
    wxCommandEvent saveAll(wxEVT_MENU, WxId(ID_SAVE_ALL));
    frame_->GetEventHandler()->ProcessEvent(saveAll);
    EXPECT_EQ(testing_support::ReadFileBytes(a), "a = 1\n-- more\n");
    EXPECT_EQ(testing_support::ReadFileBytes(b), "b = 2\n");
    EXPECT_FALSE(view->GetDocument()->IsModified());
}

TEST_F(ShellTest, ScriptsKeepTheirGbkBytes) {
    std::string path = (temp_ / "gbk.lua").string();
    const std::string gbk = "print(\"\xC4\xE3\xBA\xC3\")\n"; // 你好
    testing_support::WriteFileBytes(path, gbk);
    ASSERT_EQ(OpenDocumentAtLine(path, 0, kDocScript), 1);
    auto* view = dynamic_cast<CvemtView*>(GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetCtrl()->GetText().utf8_string(), "print(\"你好\")\n");
    view->GetCtrl()->AppendText("\n");
    ASSERT_TRUE(view->GetDocument()->Save());
    EXPECT_EQ(testing_support::ReadFileBytes(path), gbk + "\n");
}

TEST_F(ShellTest, CtrlCInAnEditorCopiesAndOpensNoDeviceDialog) {
    std::string path = (temp_ / "copy.lua").string();
    testing_support::WriteFileBytes(path, "local copied = 42\n");
    ASSERT_EQ(OpenDocumentAtLine(path, 0, kDocScript), 1);
    auto* view = dynamic_cast<CvemtView*>(GetActiveView());
    ASSERT_NE(view, nullptr);
    wxStyledTextCtrl* editor = view->GetCtrl();
    frame_->Raise();
    editor->SetFocus();
    editor->SetSelection(6, 12);
    SetClipboardText("before");
    bool connectCalled = false;
    frame_->Bind(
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
    frame_->GetEventHandler()->ProcessEvent(copy);
    EXPECT_EQ(GetClipboardText(), "local");
}

TEST_F(ShellTest, ActivatingAScriptOrLayoutTabBringsItsPaneForward) {
    std::string lua = (temp_ / "s.lua").string();
    std::string ui = (temp_ / "l.ui").string();
    testing_support::WriteFileBytes(lua, "x = 1\n");
    testing_support::WriteFileBytes(ui, "<ui/>\n");
    ASSERT_EQ(OpenDocumentAtLine(ui, 0, kDocLayout), 1);
    ASSERT_EQ(OpenDocumentAtLine(lua, 0, kDocScript), 1);
    shell_test::Pump(50);
    EXPECT_EQ(frame_->GetRightTabs()->GetSelection(), 0);
    frame_->GetClientWindow()->SetSelection(0);
    shell_test::Pump(50);
    EXPECT_EQ(frame_->GetRightTabs()->GetSelection(), 1);
}

TEST_F(ShellTest, CloseOthersFromTheTabMenuKeepsOnlyTheChosenTab) {
    std::vector<std::string> paths;
    for (const char* name : {"one.lua", "two.lua", "three.lua"}) {
        paths.push_back((temp_ / name).string());
        testing_support::WriteFileBytes(paths.back(), "x = 1\n");
        ASSERT_EQ(OpenDocumentAtLine(paths.back(), 0, kDocScript), 1);
    }
    wxAuiNotebook* tabs = frame_->GetClientWindow();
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
    frame_->GetEventHandler()->ProcessEvent(closeOthers);
    ASSERT_TRUE(PumpUntil([&] { return tabs->GetPageCount() == 1; }));
    auto* view = dynamic_cast<CvemtView*>(GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument()->GetFilename().utf8_string(), paths[1]);
}

TEST_F(ShellTest, ScriptLogFromAWorkerShowsResolvedErrorLines) {
    std::string base = (temp_ / "p").string() + "/";
    std::thread worker([&] {
        frame_->OnScriptLog(12, "脚本/main.lua", "boom", base.c_str());
        frame_->OnScriptLog(0, "", "done exit_script", nullptr);
    });
    ASSERT_TRUE(PumpUntil([&] { return LogText().find("脚本退出") != std::string::npos; }));
    worker.join();
    std::string log = LogText();
    EXPECT_NE(log.find(" [文件:" + base + "脚本/main.lua 行号:12] boom\n"), std::string::npos)
        << log;
}

TEST_F(ShellTest, TitleFollowsTheActiveDocument) {
    EXPECT_TRUE(PumpUntil([&] { return frame_->GetTitle() == "Quobin"; }));
    std::string main = (temp_ / "main.lua").string();
    std::string util = (temp_ / "util.lua").string();
    testing_support::WriteFileBytes(main, "x = 1\n");
    testing_support::WriteFileBytes(util, "y = 1\n");
    ASSERT_EQ(OpenDocumentAtLine(main, 0, kDocScript), 1);
    EXPECT_TRUE(PumpUntil([&] { return frame_->GetTitle() == "main.lua - Quobin"; }))
        << frame_->GetTitle();
    ASSERT_EQ(OpenDocumentAtLine(util, 0, kDocScript), 1);
    EXPECT_TRUE(PumpUntil([&] { return frame_->GetTitle() == "util.lua - Quobin"; }))
        << frame_->GetTitle();
    // A click on the other tab.
    wxAuiNotebook* tabs = frame_->GetClientWindow();
    tabs->SetSelection(0);
    EXPECT_TRUE(PumpUntil([&] { return frame_->GetTitle() == "main.lua - Quobin"; }))
        << frame_->GetTitle();
    ASSERT_TRUE(wxDocManager::GetDocumentManager()->CloseDocuments());
    EXPECT_TRUE(PumpUntil([&] { return frame_->GetTitle() == "Quobin"; })) << frame_->GetTitle();
}

namespace {

class PlacementTest : public ShellTest {
protected:
    // Ends the program as the user does and starts it again on the same profile.
    void Restart() {
        frame_->Close();
        ASSERT_TRUE(PumpUntil([this] { return app_->GetMainFrame() == nullptr; }));
        app_->ExitInstance();
        shell_test::Pump(20);
        ASSERT_TRUE(app_->InitInstance());
        frame_ = app_->GetMainFrame();
        ASSERT_NE(frame_, nullptr);
        shell_test::Pump(50);
    }
    void WriteProfile(const char* rect, bool maximized) {
        wxConfigBase* config = wxConfigBase::Get();
        config->Write("/Workspace/WindowPlacement/MainWindowRect", rect);
        config->Write("/Workspace/WindowPlacement/Maximized", maximized);
        config->Flush();
    }
};

} // namespace

TEST_F(PlacementTest, SizeAndPositionComeBackAtTheNextStart) {
    const wxRect placed(130, 70, 900, 640);
    frame_->SetSize(placed);
    ASSERT_TRUE(PumpUntil([&] { return frame_->GetRect() == placed; })) << frame_->GetRect().x;
    Restart();
    EXPECT_TRUE(PumpUntil([&] { return frame_->GetRect() == placed; }))
        << frame_->GetRect().x << "," << frame_->GetRect().y << " " << frame_->GetRect().width
        << "x" << frame_->GetRect().height;
}

TEST_F(PlacementTest, APlacementThatFitsNoScreenFallsBackToTheDefault) {
    const wxSize standard = frame_->GetSize();
    for (const char* rect : {"5000,5000,900,640", "0,0,90000,640", "nonsense"}) {
        frame_->SetSize(wxRect(20, 20, 700, 500));
        ASSERT_TRUE(PumpUntil([&] { return frame_->GetSize() == wxSize(700, 500); }));
        frame_->Close();
        ASSERT_TRUE(PumpUntil([this] { return app_->GetMainFrame() == nullptr; }));
        app_->ExitInstance();
        WriteProfile(rect, false);
        ASSERT_TRUE(app_->InitInstance());
        frame_ = app_->GetMainFrame();
        EXPECT_TRUE(PumpUntil([&] { return frame_->GetSize() == standard; })) << rect;
        EXPECT_TRUE(wxRect(0, 0, 1600, 1000).Contains(frame_->GetRect())) << rect;
    }
}

namespace {

// A window manager on the test display for one test: only a window manager maximises windows.
class WindowManager {
public:
    WindowManager() {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~WindowManager() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

} // namespace

// The window manager answers in its own time, slowly on a loaded machine.
constexpr int kWindowManagerWaitMs = 30000;
// What a window manager's frame may add to the outer size (openbox: 2 by 6 pixels).
constexpr int kFrameSlack = 16;

TEST_F(PlacementTest, AMaximisedWindowComesBackMaximisedWithItsNormalSize) {
    WindowManager manager;
    ASSERT_TRUE(manager.Started());
    // Asked again until the window manager is up and has taken the window.
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (!frame_->IsMaximized())
                frame_->Maximize(true);
            shell_test::Pump(50);
            return frame_->IsMaximized();
        },
        kWindowManagerWaitMs));
    Restart();
    EXPECT_TRUE(wxConfigBase::Get()->ReadBool("/Workspace/WindowPlacement/Maximized", false));
    EXPECT_TRUE(PumpUntil([&] { return frame_->IsMaximized(); }, kWindowManagerWaitMs));

    // Un-maximised, it takes the normal size it had, though it never showed at that size.
    frame_->Close();
    ASSERT_TRUE(PumpUntil([this] { return app_->GetMainFrame() == nullptr; }));
    app_->ExitInstance();
    WriteProfile("60,40,880,620", true);
    ASSERT_TRUE(app_->InitInstance());
    frame_ = app_->GetMainFrame();
    ASSERT_TRUE(PumpUntil([&] { return frame_->IsMaximized(); }, kWindowManagerWaitMs));
    frame_->Maximize(false);
    // Within the window manager's frame: whether the outer size counts the frame depends on when
    // the manager tells its extents, which a loaded machine moves around.
    const wxSize normal(880, 620);
    auto nearNormal = [&] {
        wxSize now = frame_->GetSize();
        return now.x >= normal.x && now.x <= normal.x + kFrameSlack && now.y >= normal.y &&
               now.y <= normal.y + kFrameSlack;
    };
    EXPECT_TRUE(PumpUntil(nearNormal, kWindowManagerWaitMs))
        << frame_->GetSize().x << "x" << frame_->GetSize().y;
}

// The toolbar's help button, clicked: without a help file a box says where it is looked for.
TEST_F(ShellTest, HelpButtonOpensTheHelpFileOrSaysWhereItIsLookedFor) {
    std::vector<std::vector<std::string>> runs;
    SetShellRunnerForTesting([&](const std::vector<std::string>& argv, bool) {
        runs.push_back(argv);
        return true;
    });
    wxAuiToolBar* bar = frame_->GetMainToolBar();
    const int help = WxId(ID_HELP_FINDER);
    auto clickHelp = [&] {
        frame_->Raise();
        wxRect tool = bar->GetToolRect(help);
        ASSERT_FALSE(tool.IsEmpty());
        wxPoint at =
            bar->ClientToScreen(tool.GetPosition() + wxPoint(tool.width / 2, tool.height / 2));
        wxUIActionSimulator sim;
        sim.MouseMove(at.x, at.y);
        sim.MouseClick();
    };
    const std::string html = programDir_ + "/help.html";
    const std::string chm = programDir_ + "/help.chm";

    clickHelp();
    ASSERT_TRUE(PumpUntil([&] { return !Boxes().empty(); })) << "no box";
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{"没有找到帮助文件，帮助文件应放在:\n" + html + "\n" + chm});
    EXPECT_TRUE(runs.empty());

    // With a help file beside the program, it is handed to the desktop and nothing is said.
    boxes_.clear();
    testing_support::WriteFileBytes(chm, "help");
    clickHelp();
    ASSERT_TRUE(PumpUntil([&] { return !runs.empty(); }));
    EXPECT_EQ(runs[0], (std::vector<std::string>{"xdg-open", chm}));
    EXPECT_TRUE(Boxes().empty());
    SetShellRunnerForTesting(nullptr);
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

    frame_->Raise();
    frame_->GetClientWindow()->SetFocus();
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
    EXPECT_EQ(buttons, (std::vector<std::string>{"取消", "确认"}));
    EXPECT_GE(rowsInView, 3);
    wxDocument* doc = wxDocManager::GetDocumentManager()->GetDocumentsVector()[0];
    EXPECT_EQ(doc->GetUserReadableName().utf8_string(), "未命名1");
    EXPECT_EQ(doc->GetDocumentTemplate()->GetDescription().utf8_string(), "界面");
}
