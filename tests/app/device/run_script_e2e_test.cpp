// A script run through the main frame against the stand-in agent program on loopback: the
// project is packed, sent, run, its lines reach the output pane, and stop and device loss end
// the run the way the user sees them.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/aui/auibar.h>
#include <wx/docview.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "base/app_paths.h"
#include "base/gbk.h"
#include "device/core/dev_client.h"
#include "device/core/script_mgr.h"
#include "editor/vemt_view.h"
#include "platform/command_ids.h"
#include "platform/view_tree.h"
#include "project/core/project_create.h"
#include "project/file_view.h"
#include "project/new_item_dlgs.h"
#include "services/log_text.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/keyboard.h"
#include "tests/support/test_support.h"

namespace {

#ifdef QUOBIN_AGENT_PROGRAM

namespace fs = std::filesystem;
using shell_test::PumpUntil;

constexpr int kWaitMs = 20000;

class RunScriptE2E : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (HasFatalFailure())
            return;
        // Another test of this program may have taken the device link's listener.
        DeviceClient()->SetListener(DeviceScripts());
        fs::create_directories(m_temp / "agent");
    }

    void TearDown() override {
        // A test that ended the program has no device services left.
        if (DevClient* client = DeviceClient())
            client->Disconnect();
        StopAgent(SIGTERM);
        // A run cut short by a failed check must not block the next test's run.
        if (ScriptMgr* manager = DeviceScripts(); manager && manager->IsRunning())
            manager->OnScriptEnd();
        ShellTest::TearDown();
    }

    // Starts the agent program with these odd answers and connects to it, as the device
    // search's worker does; `expected` is what the connect gives.
    void StartAgent(const std::vector<std::string>& behaviour = {}, int expected = 1) {
        std::string program = QUOBIN_AGENT_PROGRAM;
        fs::path dir = m_temp / "agent";
        fs::remove(dir / "ports");
        std::vector<std::string> args = {program,       "--host",
                                         "127.0.0.1",   "--cmd-port",
                                         "0",           "--event-port",
                                         "0",           "--quiet",
                                         "--port-file", (dir / "ports").string(),
                                         "--work-dir",  dir.string(),
                                         "--log",       (dir / "agent.log").string()};
        args.insert(args.end(), behaviour.begin(), behaviour.end());
        m_pid = testing_support::SpawnProgram(args);
        ASSERT_NE(m_pid, 0);
        ASSERT_TRUE(
            testing_support::WaitForAgentPorts(dir / "ports", &m_cmdPort, &m_eventPort, 1000));
        ASSERT_NO_FATAL_FAILURE(ConnectAgent(expected));
        if (expected != 1)
            return;
        EXPECT_TRUE(m_frame->IsCommandEnabled(ID_RUN_SCRIPT));
        EXPECT_FALSE(m_frame->IsCommandEnabled(ID_STOP_SCRIPT));
    }

    // Connects to the running agent, as the device search's worker does.
    void ConnectAgent(int expected = 1) {
        // Connecting blocks; the user-interface thread keeps serving meanwhile.
        std::atomic<int> connected{-1};
        std::thread worker(
            [&] { connected = DeviceClient()->Connect("127.0.0.1", m_cmdPort, m_eventPort); });
        bool done = PumpUntil([&] { return connected.load() != -1; }, kWaitMs);
        worker.join();
        ASSERT_TRUE(done);
        ASSERT_EQ(connected.load(), expected);
        if (expected != 1)
            return;
        ASSERT_TRUE(PumpUntil([] { return DeviceConnected(); }, kWaitMs));
    }

    void StopAgent(int signal) {
        if (m_pid <= 0)
            return;
        testing_support::EndProcess(m_pid, signal);
        m_pid = 0;
    }

    // A new project "demo" whose entry script is `source`, open in the explorer with the entry
    // script as the active document.
    void OpenProjectWithScript(const std::string& source) {
        fs::create_directories(m_temp / "projects");
        ASSERT_TRUE(CreateProject((m_temp / "projects").string(), "demo", &m_projectFile));
        m_projectFolder = fs::path(m_projectFile).parent_path().string();
        m_script = m_projectFolder + "/脚本/demo.lua";
        testing_support::WriteFileBytes(m_script, source);
        ASSERT_EQ(m_frame->GetFileView()->OpenProject(m_projectFile, false),
                  OpenProjectResult::kOpened);
        ASSERT_EQ(m_frame->OpenDocumentAtLine(m_script, 0, kDocScript), 1);
        ASSERT_TRUE(PumpUntil(
            [] { return wxDocManager::GetDocumentManager()->GetCurrentDocument() != nullptr; }));
        ASSERT_NE(wxDocManager::GetDocumentManager()->GetCurrentDocument(), nullptr);
    }

    void Send(int windowsId) {
        wxCommandEvent command(wxEVT_MENU, WxId(windowsId));
        m_frame->GetEventHandler()->ProcessEvent(command);
    }

    bool LogHas(const std::string& text) { return LogText().find(text) != std::string::npos; }

    std::string AgentLog() {
        return testing_support::ReadFileBytes(m_temp / "agent" / "agent.log");
    }

    // What the frame's toolbar shows for a command.
    bool ToolEnabled(int windowsId) {
        return m_frame->GetMainToolBar()->GetToolEnabled(WxId(windowsId));
    }

    pid_t m_pid = 0;
    int m_cmdPort = 0;
    int m_eventPort = 0;
    std::string m_projectFile;
    std::string m_projectFolder;
    std::string m_script;
};

TEST_F(RunScriptE2E, RunSendsThePackedProjectAndShowsItsLinesAndError) {
    ASSERT_NO_FATAL_FAILURE(OpenProjectWithScript("print('first line')\n"
                                                  "print('second line')\n"
                                                  "error('broken here')\n"));
    ASSERT_NO_FATAL_FAILURE(StartAgent());

    Send(ID_RUN_SCRIPT);
    ASSERT_TRUE(PumpUntil([&] { return LogHas("脚本退出") && !ScriptRunning(); }, kWaitMs))
        << LogText() << "\nagent:\n"
        << AgentLog();

    std::string log = LogText();
    size_t start = log.find("开始发送到客户端并运行,请稍等...");
    size_t first = log.find(" first line");
    size_t second = log.find(" second line");
    size_t error =
        log.find(" [文件:" + m_projectFolder + "/脚本/demo.lua 行号:3] " + "broken here");
    size_t exit = log.find(" 脚本退出");
    ASSERT_NE(start, std::string::npos) << log;
    ASSERT_NE(first, std::string::npos) << log;
    ASSERT_NE(second, std::string::npos) << log;
    ASSERT_NE(error, std::string::npos) << log;
    ASSERT_NE(exit, std::string::npos) << log;
    EXPECT_TRUE(start < first && first < second && second < error && error < exit) << log;

    // What the device received is the archive packed into the program's dbg folder.
    std::string packed = testing_support::ReadFileBytes(GetDbgPath() + "demo.qb");
    EXPECT_FALSE(packed.empty());
    std::vector<fs::path> runs; // the run's own folder, named by the agent
    for (const auto& entry : fs::directory_iterator(m_temp / "agent"))
        if (entry.path().filename().string().rfind("run-", 0) == 0)
            runs.push_back(entry.path());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(testing_support::ReadFileBytes(runs[0] / "demo.qb"), packed);
    EXPECT_NE(AgentLog().find("run: "), std::string::npos) << AgentLog();

    EXPECT_TRUE(m_frame->IsCommandEnabled(ID_RUN_SCRIPT));
    EXPECT_FALSE(m_frame->IsCommandEnabled(ID_STOP_SCRIPT));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(RunScriptE2E, AFloodOfDeviceLinesKeepsTheNewestShownValidAndCut) {
    ASSERT_NO_FATAL_FAILURE(OpenProjectWithScript("for i = 1, 210000 do print('n' .. i) end\n"
                                                  "print('gbk \\214\\208\\206\\196')\n"
                                                  "print('raw \\255 end')\n"
                                                  "print(string.rep('x', 100000))\n"));
    ASSERT_NO_FATAL_FAILURE(StartAgent());

    Send(ID_RUN_SCRIPT);
    ASSERT_TRUE(PumpUntil([&] { return LogHas("脚本退出") && !ScriptRunning(); }, 120000))
        << AgentLog();

    std::string log = LogText();
    EXPECT_TRUE(IsValidUtf8(log));
    std::vector<std::string> lines;
    for (size_t start = 0, end; start < log.size(); start = end + 1) {
        end = log.find('\n', start);
        lines.push_back(log.substr(start, end - start));
    }
    ASSERT_GE(lines.size(), 5u);
    ASSERT_LE(lines.size(), static_cast<size_t>(kMaxLogLines) + 1);
    // The run's own line and the oldest prints went; the first line says how many.
    uint64_t dropped = m_frame->GetOutputWnd()->GetLogView()->DroppedLines();
    EXPECT_EQ(lines[0], DroppedLinesNote(dropped));
    EXPECT_GT(dropped, 0u);
    size_t n = lines.size();
    // The kept prints follow each other without a gap.
    size_t first = lines[1].rfind(" n");
    ASSERT_NE(first, std::string::npos) << lines[1];
    EXPECT_EQ(std::stoul(lines[1].substr(first + 2)), 210000 - (n - 6));
    EXPECT_NE(lines[n - 5].find(" n210000"), std::string::npos) << lines[n - 5];
    EXPECT_NE(lines[n - 4].find(" gbk 中文"), std::string::npos) << lines[n - 4];
    EXPECT_NE(lines[n - 3].find(" raw \xEF\x9F\xBF end"), std::string::npos) << lines[n - 3];
    size_t shown = kMaxLogLineBytes - lines[n - 2].find('x');
    EXPECT_EQ(lines[n - 2].substr(kMaxLogLineBytes), CutLineNote(100000 - shown));
    EXPECT_NE(lines[n - 1].find(" 脚本退出"), std::string::npos) << lines[n - 1];
}

TEST_F(RunScriptE2E, StopEndsAScriptThatNeverEnds) {
    ASSERT_NO_FATAL_FAILURE(OpenProjectWithScript("print('looping')\n"
                                                  "while true do sleep(10) end\n"));
    ASSERT_NO_FATAL_FAILURE(StartAgent());

    Send(ID_RUN_SCRIPT);
    ASSERT_TRUE(PumpUntil([&] { return LogHas(" looping"); }, kWaitMs)) << LogText();
    EXPECT_TRUE(ScriptRunning());
    EXPECT_FALSE(m_frame->IsCommandEnabled(ID_RUN_SCRIPT));
    EXPECT_TRUE(m_frame->IsCommandEnabled(ID_STOP_SCRIPT));

    Send(ID_STOP_SCRIPT);
    ASSERT_TRUE(PumpUntil([] { return !ScriptRunning(); }, kWaitMs)) << LogText();
    // The stopped script says it ended, and shows no error.
    EXPECT_TRUE(PumpUntil([&] { return LogHas("脚本退出"); }, kWaitMs)) << LogText();
    EXPECT_EQ(LogText().find(" [文件:"), std::string::npos) << LogText();
    EXPECT_TRUE(DeviceConnected());
    EXPECT_TRUE(m_frame->IsCommandEnabled(ID_RUN_SCRIPT));
    EXPECT_FALSE(m_frame->IsCommandEnabled(ID_STOP_SCRIPT));
    EXPECT_TRUE(Boxes().empty());
}

// The program ends while a device is connected and a script runs on it: every device thread is
// stopped and joined at once (the device's time-outs are 10 s and more).
TEST_F(RunScriptE2E, ExitWhileAScriptRunsEndsPromptly) {
    ASSERT_NO_FATAL_FAILURE(OpenProjectWithScript("print('looping')\n"
                                                  "while true do sleep(10) end\n"));
    ASSERT_NO_FATAL_FAILURE(StartAgent());
    Send(ID_RUN_SCRIPT);
    ASSERT_TRUE(PumpUntil([&] { return LogHas(" looping"); }, kWaitMs)) << LogText();
    ASSERT_TRUE(ScriptRunning());

    m_frame->Close(true);
    ASSERT_TRUE(PumpUntil([this] { return m_app->GetMainFrame() == nullptr; }, kWaitMs));
    auto start = std::chrono::steady_clock::now();
    m_app->ExitInstance();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(DeviceClient(), nullptr);
    EXPECT_FALSE(DeviceConnected());
    EXPECT_TRUE(Boxes().empty()); // an exit is no lost device
}

TEST_F(RunScriptE2E, LosingTheDeviceDuringARunShowsOneBox) {
    ASSERT_NO_FATAL_FAILURE(OpenProjectWithScript("print('looping')\n"
                                                  "while true do sleep(10) end\n"));
    ASSERT_NO_FATAL_FAILURE(StartAgent());

    Send(ID_RUN_SCRIPT);
    ASSERT_TRUE(PumpUntil([&] { return LogHas(" looping"); }, kWaitMs)) << LogText();
    StopAgent(SIGKILL);

    // The stop's request finds no device: the link drops and the user is told once.
    Send(ID_STOP_SCRIPT);
    ASSERT_TRUE(PumpUntil([&] { return !Boxes().empty(); }, kWaitMs));
    // The link is down and the run over: nothing is left that could report the device lost
    // again, and what was posted has been handled.
    ASSERT_TRUE(PumpUntil([] { return !DeviceConnected() && !ScriptRunning(); }, kWaitMs));
    ASSERT_TRUE(shell_test::PumpUntilQuiet());
    EXPECT_EQ(Boxes(), std::vector<std::string>{"设备断开连接，请重新连接"});
    EXPECT_FALSE(ScriptRunning());
    EXPECT_FALSE(DeviceConnected());
    EXPECT_FALSE(m_frame->IsCommandEnabled(ID_RUN_SCRIPT));
    EXPECT_FALSE(m_frame->IsCommandEnabled(ID_STOP_SCRIPT));
}

// The stand-in dies during a run and nobody presses anything: the frame soon shows no device
// (运行 and 停止 greyed, 连接设备 available), and the user is told once.
TEST_F(RunScriptE2E, AKilledDeviceIsShownDisconnectedWithoutAnyAction) {
    ASSERT_NO_FATAL_FAILURE(OpenProjectWithScript("print('looping')\n"
                                                  "while true do sleep(10) end\n"));
    ASSERT_NO_FATAL_FAILURE(StartAgent());
    Send(ID_RUN_SCRIPT);
    ASSERT_TRUE(PumpUntil([&] { return LogHas(" looping"); }, kWaitMs)) << LogText();
    ASSERT_TRUE(PumpUntil([&] { return ToolEnabled(ID_STOP_SCRIPT); }));

    StopAgent(SIGKILL);
    // Within three seconds of the kill; no request is made that could time out meanwhile.
    EXPECT_TRUE(PumpUntil(
        [&] {
            return !ToolEnabled(ID_STOP_SCRIPT) && !ToolEnabled(ID_RUN_SCRIPT) &&
                   m_frame->IsCommandEnabled(ID_CONNECT_DEVICE);
        },
        3000));
    ASSERT_TRUE(PumpUntil([&] { return !Boxes().empty(); }, kWaitMs));
    ASSERT_TRUE(shell_test::PumpUntilQuiet());
    EXPECT_EQ(Boxes(), std::vector<std::string>{"设备断开连接，请重新连接"});
    EXPECT_FALSE(DeviceConnected());
}

// 断开设备 during a run leaves nothing marked running. The script goes on on the device: a new
// run is refused for it, which marks the device running, and 停止 then ends it.
TEST_F(RunScriptE2E, DisconnectDuringARunThenARefusedRunAndAStop) {
    ASSERT_NO_FATAL_FAILURE(OpenProjectWithScript("print('looping')\n"
                                                  "while true do sleep(10) end\n"));
    ASSERT_NO_FATAL_FAILURE(StartAgent());
    Send(ID_RUN_SCRIPT);
    ASSERT_TRUE(PumpUntil([&] { return LogHas(" looping"); }, kWaitMs)) << LogText();

    Send(ID_DISCONNECT_DEVICE);
    ASSERT_TRUE(PumpUntil([] { return !DeviceConnected(); }));
    EXPECT_FALSE(ScriptRunning());
    ASSERT_NO_FATAL_FAILURE(ConnectAgent());
    EXPECT_TRUE(m_frame->IsCommandEnabled(ID_RUN_SCRIPT));
    EXPECT_FALSE(m_frame->IsCommandEnabled(ID_STOP_SCRIPT));

    Send(ID_RUN_SCRIPT);
    ASSERT_TRUE(PumpUntil([&] { return LogHas(kScriptBusyReason); }, kWaitMs)) << LogText();
    ASSERT_TRUE(PumpUntil([&] { return m_frame->IsCommandEnabled(ID_STOP_SCRIPT); }, kWaitMs));
    EXPECT_FALSE(m_frame->IsCommandEnabled(ID_RUN_SCRIPT));

    Send(ID_STOP_SCRIPT);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->IsCommandEnabled(ID_RUN_SCRIPT); }, kWaitMs))
        << AgentLog();
    EXPECT_FALSE(m_frame->IsCommandEnabled(ID_STOP_SCRIPT));
    // The old script has ended: the next run is taken (its line comes after the run's clear).
    Send(ID_RUN_SCRIPT);
    ASSERT_TRUE(PumpUntil([&] { return LogHas(" looping"); }, kWaitMs)) << LogText();
    EXPECT_EQ(LogText().find(kScriptBusyReason), std::string::npos) << LogText();
    EXPECT_TRUE(Boxes().empty());
    Send(ID_STOP_SCRIPT);
    ASSERT_TRUE(PumpUntil([] { return !ScriptRunning(); }, kWaitMs));
}

// Lines show what the script gave: bytes after a NUL, and an error text that only looks like a
// position ("host:8080: ...", naming no file of the project) as it is, not as 文件/行号.
TEST_F(RunScriptE2E, LinesShowWhatTheScriptGave) {
    ASSERT_NO_FATAL_FAILURE(OpenProjectWithScript("print('a\\0b')\n"
                                                  "error('host:8080: connection refused', 0)\n"));
    ASSERT_NO_FATAL_FAILURE(StartAgent());
    Send(ID_RUN_SCRIPT);
    ASSERT_TRUE(
        PumpUntil([&] { return LogHas("connection refused") && !ScriptRunning(); }, kWaitMs))
        << LogText() << "\nagent:\n"
        << AgentLog();
    std::string log = LogText();
    EXPECT_NE(log.find("] a\\0b\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] host:8080: connection refused\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("[文件:"), std::string::npos) << log;
}

// After a run the script manager hears of the device link's losses. A connect whose check fails
// (a device that never connected) is told by the device search alone, not also as a lost device.
TEST_F(RunScriptE2E, AFailedConnectAfterARunIsNoLostDevice) {
    ASSERT_NO_FATAL_FAILURE(OpenProjectWithScript("print('first line')\n"));
    ASSERT_NO_FATAL_FAILURE(StartAgent());
    Send(ID_RUN_SCRIPT);
    ASSERT_TRUE(PumpUntil([&] { return LogHas("脚本退出") && !ScriptRunning(); }, kWaitMs))
        << LogText();
    DeviceClient()->Disconnect();
    StopAgent(SIGTERM);

    ASSERT_NO_FATAL_FAILURE(StartAgent({"--short-reply", "--only-command", "0"}, 0));
    // Whatever the connect posted to the window comes before this.
    bool flushed = false;
    m_frame->CallAfter([&] { flushed = true; });
    ASSERT_TRUE(PumpUntil([&] { return flushed; }));
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
    EXPECT_FALSE(DeviceConnected());
}

// The README's first run as an author does it: 文件 → 新建项目 by its keys and the name typed,
// the entry script opened from the tree and written key by key, then 运行 on the toolbar.
TEST_F(RunScriptE2E, TheReadmesFirstRunTypedKeyByKey) {
    testing_support::Keyboard keyboard;
    wxUIActionSimulator& sim = keyboard.Simulator();
    CFileView* files = m_frame->GetFileView();
    CViewTree* tree = files->GetTree();
    m_frame->Raise();
    tree->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == tree; }));

    bool menuOpen = false;
    auto opened = [&menuOpen](wxMenuEvent& event) {
        menuOpen = true;
        event.Skip();
    };
    m_frame->Bind(wxEVT_MENU_OPEN, opened);
    sim.KeyDown('F', wxMOD_ALT);
    sim.KeyUp('F', wxMOD_ALT);
    ASSERT_TRUE(PumpUntil([&] { return menuOpen; }, kWaitMs));
    m_frame->Unbind(wxEVT_MENU_OPEN, opened);
    // The dialog runs its own loop. Once it shows it gets the focus, as a window manager would
    // give it (the closing menu took the focus back to the main window); then a click into the
    // name's edit, the name typed, and a click on 确定.
    wxTimer typist;
    int step = 0;
    typist.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        CNewProjDlg* dialog = nullptr;
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* shown = dynamic_cast<CNewProjDlg*>(window); shown && shown->IsModal())
                dialog = shown;
        if (!dialog)
            return;
        wxTextCtrl* name = dialog->nameEdit();
        wxWindow* focus = wxWindow::FindFocus();
        if (step == 0) {
            dialog->Raise();
            step = 1;
        } else if (step == 1 && focus && wxGetTopLevelParent(focus) == dialog) {
            sim.MouseMove(name->GetScreenRect().GetLeftTop() + wxPoint(10, name->GetSize().y / 2));
            sim.MouseClick();
            step = 2;
        } else if (step == 2 && focus == name) {
            sim.Text("demo");
            step = 3;
        } else if (step == 3 && name->GetValue() == "demo") {
            wxWindow* ok = dialog->FindWindow(wxID_OK);
            sim.MouseMove(ok->GetScreenRect().GetLeftTop() + ok->GetSize() / 2);
            sim.MouseClick();
            step = 4;
        }
    });
    typist.Start(20);
    sim.Char('n');
    const std::string project = GetAppPath() + "script/demo/demo.kdproj";
    const std::string script = GetAppPath() + "script/demo/脚本/demo.lua";
    ASSERT_TRUE(PumpUntil([&] { return files->FindProjectForFile(script) == project; }, kWaitMs));
    typist.Stop();

    auto child = [tree](const wxTreeItemId& parent, const std::string& name) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = tree->GetFirstChild(parent, cookie); item.IsOk();
             item = tree->GetNextChild(parent, cookie))
            if (tree->GetItemText(item).utf8_string() == name)
                return item;
        return wxTreeItemId();
    };
    auto doubleClick = [&](const wxTreeItemId& item) {
        tree->EnsureVisible(item);
        wxRect rect;
        ASSERT_TRUE(PumpUntil([&] { return tree->GetBoundingRect(item, rect, true); }));
        sim.MouseMove(tree->ClientToScreen(rect.GetPosition() + wxPoint(4, rect.height / 2)));
        sim.MouseDblClick();
    };
    const wxTreeItemId scripts = child(child(tree->GetRootItem(), "demo"), "脚本");
    ASSERT_TRUE(scripts.IsOk());
    doubleClick(scripts);
    ASSERT_TRUE(PumpUntil([&] { return tree->IsExpanded(scripts); }));
    doubleClick(child(scripts, "demo.lua"));
    auto* view = dynamic_cast<CvemtView*>(GetActiveView());
    ASSERT_TRUE(PumpUntil([&] {
        view = dynamic_cast<CvemtView*>(GetActiveView());
        return view && view->GetDocument()->GetFilename().utf8_string() == script;
    }));
    // A click into the editor; the pointer then rests clear of the completion list.
    CScintillaCtrl* editor = view->GetEditor();
    sim.MouseMove(editor->GetScreenRect().GetBottomRight() - wxPoint(40, 40));
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == editor; }));
    ASSERT_TRUE(keyboard.TypeInto(editor, "print('hello')\nerror('broken here')"));
    EXPECT_EQ(editor->GetAllText(), "print('hello')\r\nerror('broken here')");

    ASSERT_NO_FATAL_FAILURE(StartAgent());
    wxAuiToolBar* toolbar = m_frame->GetMainToolBar();
    ASSERT_TRUE(PumpUntil([&] { return toolbar->GetToolEnabled(WxId(ID_RUN_SCRIPT)); }));
    const wxRect run = toolbar->GetToolRect(WxId(ID_RUN_SCRIPT));
    sim.MouseMove(
        toolbar->ClientToScreen(run.GetPosition() + wxPoint(run.width / 2, run.height / 2)));
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return LogHas("脚本退出") && !ScriptRunning(); }, kWaitMs))
        << LogText() << "\nagent:\n"
        << AgentLog();

    // The run saved what was typed, printed, and named the line of the error.
    EXPECT_EQ(testing_support::ReadFileBytes(script), "print('hello')\r\nerror('broken here')");
    const std::string log = LogText();
    const size_t hello = log.find(" hello\n");
    const size_t error = log.find(" [文件:" + script + " 行号:2] broken here");
    const size_t exit = log.find(" 脚本退出");
    ASSERT_NE(hello, std::string::npos) << log;
    ASSERT_NE(error, std::string::npos) << log;
    ASSERT_NE(exit, std::string::npos) << log;
    EXPECT_TRUE(hello < error && error < exit) << log;
    EXPECT_EQ(log.find("unexpected symbol"), std::string::npos) << log;
    EXPECT_TRUE(Boxes().empty());
}

#endif

} // namespace
