// The whole device road on one machine: the stand-in agent as an adb device, Debian's adb, and the
// IDE's own adb road from the device search to a script's lines in the output pane. It runs only
// inside a network namespace of its own (scripts/in-private-net), where adb's server port is
// private; anywhere else it is skipped, so no adb server outside is ever touched.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include <wx/button.h>
#include <wx/docview.h>
#include <wx/listctrl.h>
#include <wx/timer.h>

#include "device/core/dev_client.h"
#include "device/core/script_mgr.h"
#include "device/dev_scan_dlg.h"
#include "platform/command_ids.h"
#include "platform/ui_helpers.h"
#include "project/core/project_create.h"
#include "project/file_view.h"
#include "services/run_command.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/private_network.h"
#include "tests/support/test_support.h"

namespace {

#if defined(QUOBIN_AGENT_PROGRAM) && defined(QUOBIN_ADB_PROGRAM)

namespace fs = std::filesystem;
using shell_test::PumpUntil;

constexpr int kWaitMs = 60000;

// Clicks through the modal device search the way a user does, one step per tick: start the
// search, wait for the stand-in's row, connect it, wait for the result, close the dialog.
class SearchAndConnect {
public:
    SearchAndConnect() {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        m_timer.Start(50);
        m_started = std::chrono::steady_clock::now();
    }
    std::string failure;
    std::vector<std::pair<std::string, std::string>> rows; // as listed when connecting
    bool connected = false;

private:
    void Click(int id) {
        auto* button = wxDynamicCast(wxWindow::FindWindowById(id, m_dialog), wxButton);
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    void Finish(const std::string& why) {
        failure = why;
        m_timer.Stop();
        m_dialog->Close();
    }
    void Tick() {
        if (std::chrono::steady_clock::now() - m_started > std::chrono::milliseconds(kWaitMs)) {
            if (m_dialog)
                Finish("step " + std::to_string(m_step) + " timed out");
            else
                m_timer.Stop();
            return;
        }
        if (m_step == 0) {
            for (wxWindow* window : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<CDevScanDlg*>(window);
                if (dialog && dialog->IsModal())
                    m_dialog = dialog;
            }
            if (!m_dialog)
                return;
            Click(IDC_START_SCAN);
            m_step = 1;
        } else if (m_step == 1) {
            wxListCtrl* list = m_dialog->DeviceList();
            for (long row = 0; row < list->GetItemCount(); ++row) {
                if (list->GetItemText(row, 0).utf8_string() == "quobin-standin" &&
                    list->GetItemText(row, 1).utf8_string() == "127.0.0.1") {
                    for (long r = 0; r < list->GetItemCount(); ++r)
                        rows.emplace_back(list->GetItemText(r, 0).utf8_string(),
                                          list->GetItemText(r, 1).utf8_string());
                    list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                    Click(IDC_CONNECT);
                    m_step = 2;
                    return;
                }
            }
        } else if (m_step == 2 && !m_dialog->IsConnecting()) {
            connected = wxWindow::FindWindowById(IDC_DISCONNECT, m_dialog)->IsEnabled();
            m_timer.Stop();
            m_dialog->Close();
        }
    }

    wxTimer m_timer;
    std::chrono::steady_clock::time_point m_started;
    CDevScanDlg* m_dialog = nullptr;
    int m_step = 0;
};

class AdbRoadE2E : public shell_test::ShellTest {
protected:
    void SetUp() override {
        if (!testing_support::InPrivateNetwork())
            GTEST_SKIP() << "runs only in a network namespace of its own (scripts/in-private-net)";
        ShellTest::SetUp();
        if (HasFatalFailure())
            return;
        // Debian's adb beside the program, where both the IDE and the stand-in look for it.
        m_adb = m_programDir + "/adb/adb";
        fs::create_directories(m_programDir + "/adb");
        fs::create_symlink(QUOBIN_ADB_PROGRAM, m_adb);
        DeviceClient()->SetListener(DeviceScripts());
    }

    void TearDown() override {
        if (!m_adb.empty()) {
            DeviceClient()->Disconnect();
            StopStandin(SIGTERM);
            if (DeviceScripts()->IsRunning())
                DeviceScripts()->OnScriptEnd();
            Adb({"kill-server"}); // the namespace's own server
        }
        ShellTest::TearDown();
    }

    std::string Adb(const std::vector<std::string>& args) {
        CommandOptions options;
        options.timeLimitMs = 20000;
        return RunCommand(m_adb, args, options).output;
    }

    // Starts the stand-in in adb-device mode; returns its serial once adb has it.
    std::string StartStandin(const std::vector<std::string>& more = {}) {
        std::string program = QUOBIN_AGENT_PROGRAM;
        fs::path portFile = m_temp / ("adbport" + std::to_string(++m_starts));
        std::vector<std::string> args = {program,  "--adb-device", "--adb",
                                         m_adb,    "--quiet",      "--port-file",
                                         portFile, "--log",        (m_temp / "standin.log")};
        // Run folders where a test can look into them.
        args.insert(args.end(), {"--work-dir", m_temp.path().string()});
        args.insert(args.end(), more.begin(), more.end());
        m_pid = testing_support::SpawnProgram(args);
        EXPECT_NE(m_pid, 0);
        int port = 0;
        PumpUntil([&] { return bool(std::ifstream(portFile) >> port); }, kWaitMs);
        return port ? "127.0.0.1:" + std::to_string(port) : "";
    }

    void StopStandin(int signal) {
        if (m_pid <= 0)
            return;
        testing_support::EndProcess(m_pid, signal);
        m_pid = 0;
    }

    // A new project whose entry script is source, its script the active document.
    void OpenProjectWithScript(const std::string& name, const std::string& source) {
        fs::create_directories(m_temp / "projects");
        std::string projectFile;
        ASSERT_TRUE(CreateProject((m_temp / "projects").string(), name, &projectFile));
        std::string folder = fs::path(projectFile).parent_path().string();
        m_script = folder + "/脚本/" + name + ".lua";
        testing_support::WriteFileBytes(m_script, source);
        ASSERT_EQ(m_frame->GetFileView()->OpenProject(projectFile, false),
                  OpenProjectResult::kOpened);
        ASSERT_EQ(m_frame->OpenDocumentAtLine(m_script, 0, kDocScript), 1);
        // The run takes the active tab's project.
        ASSERT_TRUE(PumpUntil([this] {
            wxView* view = GetActiveView();
            return view && view->GetDocument() &&
                   view->GetDocument()->GetFilename().utf8_string() == m_script;
        })) << (GetActiveView() ? GetActiveView()->GetDocument()->GetFilename().utf8_string()
                                : "no active view");
    }

    void Send(int windowsId) {
        wxCommandEvent command(wxEVT_MENU, WxId(windowsId));
        m_frame->GetEventHandler()->ProcessEvent(command);
    }
    bool LogHas(const std::string& text) { return LogText().find(text) != std::string::npos; }
    bool ToolEnabled(int windowsId) {
        return m_frame->GetMainToolBar()->GetToolEnabled(WxId(windowsId));
    }
    bool AdbLists(const std::string& serial) {
        return Adb({"devices"}).find(serial + "\tdevice\n") != std::string::npos;
    }

    std::string m_adb;
    pid_t m_pid = 0;
    int m_starts = 0;
    std::string m_script;
};

TEST_F(AdbRoadE2E, StandinFoundConnectedAndRunThroughDebiansAdb) {
    // Registration: adb lists the stand-in while it runs and lets it go when it ends.
    std::string first = StartStandin();
    ASSERT_FALSE(first.empty());
    EXPECT_NE(Adb({"devices"}).find(first + "\tdevice\n"), std::string::npos) << Adb({"devices"});
    StopStandin(SIGTERM);
    EXPECT_EQ(Adb({"devices"}).find(first), std::string::npos) << Adb({"devices"});

    std::string serial = StartStandin();
    ASSERT_FALSE(serial.empty());

    // The device search lists it through adb, and connecting takes the whole adb road.
    {
        SearchAndConnect user;
        Send(ID_CONNECT_DEVICE);
        ASSERT_EQ(user.failure, "") << LogText();
        EXPECT_EQ(user.rows, (std::vector<std::pair<std::string, std::string>>{
                                 {"quobin-standin", "127.0.0.1"}}));
        ASSERT_TRUE(user.connected) << testing_support::ReadFileBytes(m_temp / "standin.log");
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(DeviceConnected());
    std::string forwards = Adb({"forward", "--list"});
    EXPECT_NE(forwards.find(serial + " tcp:10081 tcp:10081"), std::string::npos) << forwards;
    EXPECT_NE(forwards.find(serial + " tcp:10082 tcp:10082"), std::string::npos) << forwards;
    // pm's "package:" line counted as installed: nothing was to be installed.
    EXPECT_FALSE(LogHas("设备代理安装包")) << LogText();

    // A run: print lines, an error with file and line, the end.
    ASSERT_NO_FATAL_FAILURE(OpenProjectWithScript("demo", "print('first line')\n"
                                                          "print('second line')\n"
                                                          "error('broken here')\n"));
    Send(ID_RUN_SCRIPT);
    ASSERT_TRUE(PumpUntil([&] { return LogHas("脚本退出") && !ScriptRunning(); }, kWaitMs))
        << LogText();
    std::string log = LogText();
    size_t firstLine = log.find(" first line");
    size_t second = log.find(" second line");
    size_t error = log.find(" [文件:" + m_script + " 行号:3] broken here");
    size_t exit = log.find(" 脚本退出");
    ASSERT_NE(firstLine, std::string::npos) << log;
    ASSERT_NE(error, std::string::npos) << log;
    EXPECT_TRUE(firstLine < second && second < error && error < exit) << log;

    // Stop ends a script that never ends.
    ASSERT_NO_FATAL_FAILURE(OpenProjectWithScript("loop", "print('looping')\n"
                                                          "while true do sleep(10) end\n"));
    Send(ID_RUN_SCRIPT);
    ASSERT_TRUE(PumpUntil([&] { return LogHas(" looping"); }, kWaitMs)) << LogText();
    Send(ID_STOP_SCRIPT);
    ASSERT_TRUE(PumpUntil([] { return !ScriptRunning(); }, kWaitMs)) << LogText();
    EXPECT_TRUE(PumpUntil([&] { return LogHas("脚本退出"); }, kWaitMs)) << LogText();
    EXPECT_TRUE(Boxes().empty());

    // The stand-in dies during a run: one box.
    Send(ID_RUN_SCRIPT);
    ASSERT_TRUE(PumpUntil([&] { return LogHas(" looping"); }, kWaitMs)) << LogText();
    StopStandin(SIGKILL);
    Send(ID_STOP_SCRIPT);
    ASSERT_TRUE(PumpUntil([&] { return !Boxes().empty(); }, kWaitMs));
    // The link is down and the run over: nothing is left that could report the device lost
    // again, and what was posted has been handled.
    ASSERT_TRUE(PumpUntil([] { return !DeviceConnected() && !ScriptRunning(); }, kWaitMs));
    ASSERT_TRUE(shell_test::PumpUntilQuiet());
    EXPECT_EQ(Boxes(), std::vector<std::string>{"设备断开连接，请重新连接"});
    EXPECT_FALSE(DeviceConnected());
}

// A cable pulled and plugged in again during a run: adb lets the device go and has it again. The
// IDE drops the device by itself, once; once the user has connected it again, 停止 is available
// and ends the script that ran before. Then the stand-in dies and is shown disconnected within
// three seconds, with nothing pressed.
TEST_F(AdbRoadE2E, DeviceLostAndConnectedAgainDuringARun) {
    std::string serial = StartStandin();
    ASSERT_FALSE(serial.empty());
    auto connect = [&] {
        SearchAndConnect user;
        Send(ID_CONNECT_DEVICE);
        ASSERT_EQ(user.failure, "") << LogText();
        ASSERT_TRUE(user.connected) << testing_support::ReadFileBytes(m_temp / "standin.log");
    };
    ASSERT_NO_FATAL_FAILURE(connect());
    // The script's heartbeat, in its run folder: a count it writes again and again.
    ASSERT_NO_FATAL_FAILURE(OpenProjectWithScript("beat", "print('beating')\n"
                                                          "local n = 0\n"
                                                          "while true do\n"
                                                          "  n = n + 1\n"
                                                          "  local f = io.open('heartbeat', 'w')\n"
                                                          "  f:write(n) f:close()\n"
                                                          "  sleep(20)\n"
                                                          "end\n"));
    // In the run's own folder below the stand-in's work folder, which, while the script runs,
    // is its sandbox's: seen through the root of the process whose root is not this one's (the
    // host's folder has the files only once the run has ended).
    auto beatNow = [&] {
        struct stat ours {};
        stat("/", &ours);
        std::error_code error;
        for (const auto& process : fs::directory_iterator("/proc", error)) {
            fs::path root = process.path() / "root";
            struct stat theirs {};
            if (stat(root.c_str(), &theirs) != 0 ||
                (theirs.st_dev == ours.st_dev && theirs.st_ino == ours.st_ino))
                continue;
            std::error_code missing;
            for (const auto& entry :
                 fs::directory_iterator(root / m_temp.path().relative_path(), missing))
                if (fs::is_regular_file(entry.path() / "heartbeat", missing))
                    return testing_support::ReadFileBytes(entry.path() / "heartbeat");
        }
        return std::string();
    };
    auto beating = [&] {
        std::string first = beatNow();
        return PumpUntil(
            [&] {
                std::string now = beatNow();
                return !now.empty() && now != first;
            },
            kWaitMs);
    };
    Send(ID_RUN_SCRIPT);
    ASSERT_TRUE(PumpUntil([&] { return LogHas(" beating"); }, kWaitMs)) << LogText();
    ASSERT_TRUE(beating());

    Adb({"disconnect", serial});
    ASSERT_TRUE(PumpUntil([] { return !DeviceConnected(); }, kWaitMs));
    ASSERT_TRUE(PumpUntil([&] { return !Boxes().empty(); }, kWaitMs));
    ASSERT_TRUE(shell_test::PumpUntilQuiet());
    EXPECT_EQ(Boxes(), std::vector<std::string>{"设备断开连接，请重新连接"});
    EXPECT_FALSE(ToolEnabled(ID_STOP_SCRIPT));

    // adb has the device again, and the user connects it.
    ASSERT_TRUE(PumpUntil([&] { return AdbLists(serial); }, kWaitMs)) << Adb({"devices"});
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(PumpUntil([&] { return ToolEnabled(ID_STOP_SCRIPT); }));
    ASSERT_TRUE(beating()); // still running out of sight
    Send(ID_STOP_SCRIPT);
    ASSERT_TRUE(PumpUntil([&] { return !ToolEnabled(ID_STOP_SCRIPT); }, kWaitMs));
    // It ended: a run is taken again, not refused for another script.
    Send(ID_RUN_SCRIPT);
    ASSERT_TRUE(PumpUntil([&] { return LogHas(" beating"); }, kWaitMs)) << LogText();
    EXPECT_FALSE(LogHas(kScriptBusyReason)) << LogText();

    const size_t boxes = Boxes().size();
    StopStandin(SIGKILL);
    EXPECT_TRUE(PumpUntil(
        [&] {
            return !DeviceConnected() && !ToolEnabled(ID_STOP_SCRIPT) &&
                   !ToolEnabled(ID_RUN_SCRIPT);
        },
        3000));
    ASSERT_TRUE(PumpUntil([&] { return Boxes().size() == boxes + 1; }, kWaitMs));
}

// The user's first run: the stand-in started as the program's launcher starts it, found and
// connected once, a script that never ends, and the stand-in killed. Within three seconds, with
// nothing pressed, the device is shown disconnected, once.
TEST_F(AdbRoadE2E, AKilledStandinIsShownDisconnectedWithinThreeSeconds) {
    std::string serial = StartStandin({"--board", "quobin-standin"});
    ASSERT_FALSE(serial.empty());
    {
        SearchAndConnect user;
        Send(ID_CONNECT_DEVICE);
        ASSERT_EQ(user.failure, "") << LogText();
        ASSERT_TRUE(user.connected) << testing_support::ReadFileBytes(m_temp / "standin.log");
    }
    ASSERT_NO_FATAL_FAILURE(
        OpenProjectWithScript("spin", "print('spin') while true do sleep(100) end\n"));
    Send(ID_RUN_SCRIPT);
    ASSERT_TRUE(PumpUntil([&] { return LogHas(" spin"); }, kWaitMs)) << LogText();
    ASSERT_TRUE(PumpUntil([&] { return ToolEnabled(ID_STOP_SCRIPT); }));

    StopStandin(SIGKILL);
    EXPECT_TRUE(PumpUntil(
        [&] {
            return !DeviceConnected() && !ToolEnabled(ID_STOP_SCRIPT) &&
                   !ToolEnabled(ID_RUN_SCRIPT) && !Boxes().empty();
        },
        3000))
        << Adb({"devices"}) << Adb({"forward", "--list"});
    ASSERT_TRUE(PumpUntil([&] { return !Boxes().empty(); }, kWaitMs));
    ASSERT_TRUE(shell_test::PumpUntilQuiet());
    EXPECT_EQ(Boxes(), std::vector<std::string>{"设备断开连接，请重新连接"});
}

#endif

} // namespace
