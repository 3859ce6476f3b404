// The program says nothing on its terminal in normal use: from its start to its end, with twenty
// documents made, opened and closed by their keys, a resource package opened, a run whose script
// does not compile (the error goes to the output pane) and half a minute of device search with
// only a loopback interface, nothing reaches its standard output or standard error. The class
// library's and GTK's warnings count as much as the program's own lines. It runs only inside a
// network namespace of its own (scripts/in-private-net), where the search reaches no network.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <wx/docview.h>
#include <wx/timer.h>

#include "device/core/dev_client.h"
#include "device/core/script_mgr.h"
#include "device/dev_scan_dlg.h"
#include "editor/scintilla_ctrl.h"
#include "editor/vemt_view.h"
#include "platform/command_ids.h"
#include "project/core/project_create.h"
#include "project/file_view.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/keyboard.h"
#include "tests/support/mouse_click.h"
#include "tests/support/private_network.h"
#include "tests/support/test_support.h"
#include "zip/zip.h"

namespace {

#if defined(QUOBIN_AGENT_PROGRAM)

namespace fs = std::filesystem;
using shell_test::PumpUntil;

constexpr int kWaitMs = 30000;
constexpr int kDocuments = 20;
// The search dialog's title moves on every 300 ms while it searches: 100 moves are 30 s.
constexpr int kSearchTitleMoves = 100;

// Standard output and standard error of the whole process, into a file while it runs.
class TerminalCapture {
public:
    explicit TerminalCapture(const fs::path& file) : m_file(file) {
        std::fflush(stdout);
        std::fflush(stderr);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        m_out = ::dup(1);
        m_err = ::dup(2);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::close(fd);
    }
    // What was written, the terminal given back.
    std::string Finish() {
        if (m_out < 0)
            return m_said;
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(m_out, 1);
        ::dup2(m_err, 2);
        ::close(m_out);
        ::close(m_err);
        m_out = m_err = -1;
        m_said = testing_support::ReadFileBytes(m_file);
        return m_said;
    }
    ~TerminalCapture() { Finish(); }

private:
    fs::path m_file;
    int m_out = -1, m_err = -1;
    std::string m_said;
};

// Runs the modal device search as a user does: starts the search, lets it run until its title
// has moved kSearchTitleMoves times, then closes the dialog.
class SearchForAWhile {
public:
    SearchForAWhile() {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        m_timer.Start(20);
    }
    int moves = 0;
    bool done = false;

private:
    void Tick() {
        if (!m_dialog) {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<CDevScanDlg*>(window); dialog && dialog->IsModal())
                    m_dialog = dialog;
            if (!m_dialog)
                return;
            wxCommandEvent click(wxEVT_BUTTON, IDC_START_SCAN);
            click.SetEventObject(wxWindow::FindWindowById(IDC_START_SCAN, m_dialog));
            m_dialog->GetEventHandler()->ProcessEvent(click);
            m_title = m_dialog->GetTitle();
            return;
        }
        if (m_dialog->GetTitle() != m_title) {
            m_title = m_dialog->GetTitle();
            ++moves;
        }
        if (moves >= kSearchTitleMoves) {
            m_timer.Stop();
            done = true;
            m_dialog->Close();
        }
    }
    wxTimer m_timer;
    CDevScanDlg* m_dialog = nullptr;
    wxString m_title;
};

class QuietProgramE2E : public shell_test::ShellTest {
protected:
    void SetUp() override {
        if (!testing_support::InPrivateNetwork())
            GTEST_SKIP() << "runs only in a network namespace of its own (scripts/in-private-net)";
        m_capture = std::make_unique<TerminalCapture>(m_temp / "terminal.txt");
        ShellTest::SetUp();
        if (HasFatalFailure())
            return;
#ifdef QUOBIN_ADB_PROGRAM
        // Debian's adb beside the program, as the build lays it out for `make run`.
        fs::create_directories(m_programDir + "/adb");
        fs::create_symlink(QUOBIN_ADB_PROGRAM, m_programDir + "/adb/adb");
#endif
        DeviceClient()->SetListener(DeviceScripts());
    }

    void TearDown() override {
        if (!m_capture)
            return;
        if (DevClient* client = DeviceClient())
            client->Disconnect();
        if (m_agent > 0)
            testing_support::EndProcess(m_agent, SIGTERM);
        ShellTest::TearDown();
        const std::string said = m_capture->Finish();
        EXPECT_EQ(said, "") << "the program printed this to its terminal";
    }

    // Keys go to the main frame after a click into its output pane, as a user's would.
    void PressInFrame(int key, int modifiers = wxMOD_CONTROL) {
        m_frame->Raise();
        wxWindow* log = m_frame->GetOutputWnd()->GetLogView();
        ASSERT_TRUE(PumpUntil([&] { return log->IsShownOnScreen(); }));
        testing_support::ClickOnScreen(log);
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == log; }));
        testing_support::Keyboard keyboard;
        ASSERT_TRUE(keyboard.Press(key, modifiers));
    }

    static size_t Documents() {
        return wxDocManager::GetDocumentManager()->GetDocumentsVector().size();
    }

    void StartAgentAndConnect() {
        fs::create_directories(m_temp / "agent");
        const fs::path dir = m_temp / "agent";
        m_agent = testing_support::SpawnProgram(
            {QUOBIN_AGENT_PROGRAM, "--host", "127.0.0.1", "--cmd-port", "0", "--event-port", "0",
             "--quiet", "--port-file", (dir / "ports").string(), "--work-dir", dir.string(),
             "--log", (dir / "agent.log").string()},
            dir / "agent.err");
        ASSERT_NE(m_agent, 0);
        int cmdPort = 0, eventPort = 0;
        ASSERT_TRUE(testing_support::WaitForAgentPorts(dir / "ports", &cmdPort, &eventPort, 1000));
        std::atomic<int> connected{-1};
        std::thread worker(
            [&] { connected = DeviceClient()->Connect("127.0.0.1", cmdPort, eventPort); });
        const bool done = PumpUntil([&] { return connected.load() != -1; }, kWaitMs);
        worker.join();
        ASSERT_TRUE(done);
        ASSERT_EQ(connected.load(), 1);
        ASSERT_TRUE(PumpUntil([] { return DeviceConnected(); }, kWaitMs));
    }

    void Send(int windowsId) {
        wxCommandEvent command(wxEVT_MENU, WxId(windowsId));
        m_frame->GetEventHandler()->ProcessEvent(command);
    }

    std::unique_ptr<TerminalCapture> m_capture;
    pid_t m_agent = 0;
};

TEST_F(QuietProgramE2E, NormalUsePrintsNothingToTheTerminal) {
    // Twenty documents: half made by Ctrl+N (scripts and layouts by turns), half opened by
    // Ctrl+O; each closed again by Ctrl+W.
    const fs::path files = m_temp / "files";
    fs::create_directories(files);
    int made = 0;
    m_dialogs.SetOneChooser(
        [&](const std::string&, const std::vector<std::string>&) { return made++ % 2; });
    std::string chosen;
    m_dialogs.SetOpenChooser([&](const std::string&, std::vector<std::string>* paths) {
        paths->assign(1, chosen);
        return true;
    });
    for (int i = 0; i < kDocuments; ++i) {
        SCOPED_TRACE(i);
        if (i % 2 == 0) {
            PressInFrame('N');
        } else {
            chosen = (files / ("doc" + std::to_string(i) + (i % 4 == 1 ? ".lua" : ".ui"))).string();
            testing_support::WriteFileBytes(chosen, i % 4 == 1 ? "print(1)\r\n" : "<a/>\r\n");
            PressInFrame('O');
        }
        ASSERT_TRUE(PumpUntil([] { return Documents() == 1; }, kWaitMs));
        PressInFrame('W');
        ASSERT_TRUE(PumpUntil([] { return Documents() == 0; }, kWaitMs));
    }

    // A resource package opened and closed.
    chosen = (files / "res.rc").string();
    ZipHandle* zip = ZipCreateFile(chosen);
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(ZipAddBuffer(zip, "res/a.txt", "a", 1), ZipOk);
    ASSERT_EQ(ZipClose(zip), ZipOk);
    PressInFrame('O');
    ASSERT_TRUE(PumpUntil([] { return Documents() == 1; }, kWaitMs));
    PressInFrame('W');
    ASSERT_TRUE(PumpUntil([] { return Documents() == 0; }, kWaitMs));

    // A run whose script does not compile: the error is in the output pane, nowhere else.
    std::string projectFile;
    fs::create_directories(m_temp / "projects");
    ASSERT_TRUE(CreateProject((m_temp / "projects").string(), "quiet", &projectFile));
    const std::string script = fs::path(projectFile).parent_path().string() + "/脚本/quiet.lua";
    testing_support::WriteFileBytes(script, "print(1)\nx = = 2\n");
    ASSERT_EQ(m_frame->GetFileView()->OpenProject(projectFile, false), OpenProjectResult::kOpened);
    ASSERT_EQ(m_frame->OpenDocumentAtLine(script, 0, kDocScript), 1);
    // Typed into after its error: words the library completes and words it does not, the
    // completion popup coming and going.
    auto* code = dynamic_cast<CvemtView*>(GetActiveView());
    ASSERT_NE(code, nullptr);
    CScintillaCtrl* editor = code->GetEditor();
    editor->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == editor; }));
    editor->DocumentEnd();
    {
        testing_support::Keyboard keyboard;
        ASSERT_TRUE(keyboard.TypeInto(editor, "\nxq = ta\b\bmSl\n"));
    }
    StartAgentAndConnect();
    Send(ID_RUN_SCRIPT);
    ASSERT_TRUE(PumpUntil(
        [&] { return LogText().find("unexpected symbol near '='") != std::string::npos; }, kWaitMs))
        << LogText();
    ASSERT_TRUE(PumpUntil([] { return !ScriptRunning(); }, kWaitMs));
    DeviceClient()->Disconnect();
    ASSERT_TRUE(PumpUntil([] { return !DeviceConnected(); }, kWaitMs));

    // Half a minute of device search where only loopback exists.
    SearchForAWhile search;
    Send(ID_CONNECT_DEVICE);
    EXPECT_TRUE(search.done);
    EXPECT_GE(search.moves, kSearchTitleMoves);
}

#endif

} // namespace
