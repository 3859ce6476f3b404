#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <unistd.h>

#include <wx/aui/auibook.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/log_line.h"
#include "base/gbk.h"
#include "base/output_log.h"
#include "editor/scintilla_ctrl.h"
#include "editor/vemt_doc.h"
#include "editor/vemt_view.h"
#include "platform/command_ids.h"
#include "platform/ui_helpers.h"
#include "services/log_text.h"
#include "shell_fixture.h"
#include "tests/support/test_support.h"

using shell_test::PumpUntil;
using shell_test::ShellTest;

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

long ResidentKb() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Writes a line into the log and gives the log the focus; null when either does not happen.
CLogView* FocusLogWithALine(CMainFrame* frame) {
    CLogView* log = frame->GetOutputWnd()->GetLogView();
    PrintToLog("line one");
    if (!PumpUntil([&] { return log->GetAllText().find("line one") != std::string::npos; }))
        return nullptr;
    frame->Raise();
    log->SetFocus();
    return PumpUntil([&] { return wxWindow::FindFocus() == log; }) ? log : nullptr;
}

// The text after the time stamp.
std::string Body(const std::string& line) {
    size_t close = line.find("] ");
    return close == std::string::npos ? line : line.substr(close + 2);
}

} // namespace

TEST(LogLine, TimeStampAndPlainLines) {
    std::tm when{};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 4;
    when.tm_mday = 6;
    when.tm_hour = 7;
    when.tm_min = 8;
    when.tm_sec = 9;
    std::string stamp = FormatTimeStamp(when);
    EXPECT_EQ(stamp, "[2024:05:06-07:08:09]");
    EXPECT_EQ(FormatLogLine(stamp, -1, "", "abc", "", ""), "[2024:05:06-07:08:09] abc");
    EXPECT_EQ(FormatLogLine(stamp, 0, "x.lua", "bye exit_script", "", ""),
              "[2024:05:06-07:08:09] 脚本退出");
}

TEST(LogLine, ErrorLinesResolveTheirFile) {
    struct Case {
        const char* file;
        const char* base;
        const char* lastRun;
        const char* expected;
    };
    const Case cases[] = {
        // After a run of /p/demo.kdproj, with no base folder of its own.
        {"脚本/main.lua", "", "/p/demo.kdproj", "/p/脚本/main.lua"},
        // The record's own base folder wins over the last run's project.
        {"脚本/main.lua", "/q/", "/p/demo.kdproj", "/q/脚本/main.lua"},
        {"界面/a.ui", "/q/", "", "/q/界面/a.ui"},
        {"sub\\x.lua", "/q", "", "/q/脚本/sub/x.lua"},
        // A subfolder below the script folder is kept.
        {"脚本/lib/util.lua", "/q/", "", "/q/脚本/lib/util.lua"},
        // A name that merely starts like the group folder is not cut.
        {"脚本x/main.lua", "/q/", "", "/q/脚本/main.lua"},
        // Names that would leave the base resolve to nothing.
        {"脚本/../../etc/passwd", "/q/", "", ""},
        {"a/../../x.lua", "/q/", "", ""},
        {"", "/q/", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveLogFile(c.file, c.base, c.lastRun), c.expected) << c.file;

    testing_support::TempDir dir;
    const std::string p = dir.path().string();
    std::filesystem::create_directories(p + "/脚本");
    testing_support::WriteFileBytes(p + "/脚本/main.lua", "x = 1\n");
    EXPECT_EQ(FormatLogLine("[s]", 12, "脚本/main.lua", "boom", "", p + "/demo.kdproj"),
              "[s] [文件:" + p + "/脚本/main.lua 行号:12] boom");
}

// A line number is a position only with a file of the project to go to; anything else is the
// error's text as the script gave it ("host:8080: connection refused" named no file).
TEST(LogLine, ErrorLinesNamingNoFileOfTheProjectShowPlainly) {
    testing_support::TempDir dir;
    const std::string p = dir.path().string();
    std::filesystem::create_directories(p + "/脚本/lib");
    testing_support::WriteFileBytes(p + "/脚本/main.lua", "x = 1\n");
    testing_support::WriteFileBytes(p + "/host", "");
    const std::string project = p + "/demo.kdproj";
    struct Case {
        int line;
        std::string file;
        std::string lastRun;
        std::string expected;
    };
    const Case cases[] = {
        {12, "脚本/main.lua", project, "[s] [文件:" + p + "/脚本/main.lua 行号:12] boom"},
        // "host" resolves below the project to a file that is no script: still a position only
        // when it is there, as this one is.
        {8080, "host", project, "[s] [文件:" + p + "/host 行号:8080] boom"},
        {8080, "server", project, "[s] server:8080: boom"},
        {3, "脚本/missing.lua", project, "[s] 脚本/missing.lua:3: boom"},
        // A folder is no file.
        {3, "脚本/lib", project, "[s] 脚本/lib:3: boom"},
        // Outside the project, or with no project to resolve against.
        {3, "a/../../x.lua", project, "[s] a/../../x.lua:3: boom"},
        {12, "脚本/main.lua", "", "[s] 脚本/main.lua:12: boom"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatLogLine("[s]", c.line, c.file, "boom", "", c.lastRun), c.expected)
            << c.file;
}

TEST(LogLine, ParseReadsBackOnlyWellFormedErrorLines) {
    std::string file;
    int line = 0;
    ASSERT_TRUE(
        ParseLogLine("[2024:05:06-07:08:09] [文件:/p/脚本/main.lua 行号:12] boom", &file, &line));
    EXPECT_EQ(file, "/p/脚本/main.lua");
    EXPECT_EQ(line, 12);

    const char* bad[] = {
        "[2024:05:06-07:08:09] plain text",
        "[2024:05:06-07:08:09] [文件:/p/a.lua 行号:] x",
        "[2024:05:06-07:08:09] [文件:/p/a.lua 行号:1x] x",
        "[2024:05:06-07:08:09] [文件:/p/a.lua 行号:99999999999] x",
        "[2024:05:06-07:08:09] [文件:/p/a.lua] x",
        "[2024:05:06-07:08] [文件:/p/a.lua 行号:1] x",
        "2024:05:06-07:08:09] [文件:/p/a.lua 行号:1] x",
        "[2024:05:06-07:08:09] [文件:/p/a.lua 行号:1",
        "",
    };
    for (const char* text : bad)
        EXPECT_FALSE(ParseLogLine(text, &file, &line)) << text;

    // A file field longer than the parser reads is refused, not cut.
    std::string longName = "[2024:05:06-07:08:09] [文件:/" + std::string(5000, 'a') + " 行号:1] x";
    EXPECT_FALSE(ParseLogLine(longName, &file, &line));
}

TEST_F(ShellTest, RecordsFromWorkersArriveWholeAndInOrder) {
    constexpr int kLines = 2000;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < kLines; ++i)
            PrintToLog("line %d", i);
        ClearOutputLog();
        for (int i = 0; i < kLines; ++i)
            PrintToLog("again %d", i);
        done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }, 30000));
    worker.join();
    std::vector<std::string> lines = Lines(LogText());
    ASSERT_EQ(lines.size(), static_cast<size_t>(kLines));
    for (int i = 0; i < kLines; ++i)
        ASSERT_EQ(Body(lines[i]), "again " + std::to_string(i));
}

TEST_F(ShellTest, PrintToOutputBringsTheLogTabForwardPrintToLogDoesNot) {
    wxAuiNotebook* tabs = m_frame->GetOutputWnd()->GetTabs();
    m_frame->GetOutputWnd()->ShowFunctionHelp("desc", "example");
    ASSERT_EQ(tabs->GetSelection(), 1);
    PrintToLog("quiet");
    EXPECT_EQ(tabs->GetSelection(), 1);
    PrintToOutput(1, "loud %d", 1);
    EXPECT_EQ(tabs->GetSelection(), 0);
    std::vector<std::string> lines = Lines(LogText());
    EXPECT_EQ(Body(lines.back()), "loud 1");
}

TEST_F(ShellTest, OverLongLinesAreShownCutSayingHowMuchWasLeftOut) {
    ClearOutputLog(); // the welcome line
    const size_t kHuge = 10 << 20;
    std::string huge(kHuge, 'x');
    std::string chinese;
    while (chinese.size() < kMaxLogLineBytes + 10)
        chinese += "中";
    std::atomic<bool> done{false};
    // The device's road: lines come through the script-event listener on a worker thread.
    std::thread worker([&] {
        m_frame->OnScriptLog(0, "脚本/main.lua", huge.c_str(), nullptr);
        m_frame->OnScriptLog(0, "脚本/main.lua", ("short\n" + chinese + "\nshort again").c_str(),
                             nullptr);
        PrintToLog("after");
        done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }, 30000));
    worker.join();
    std::vector<std::string> lines = Lines(LogText());
    ASSERT_EQ(lines.size(), 5u);

    // The shown line is cut at the bound, the note says how many bytes of it were left out.
    std::string cut = lines[0];
    size_t note = cut.find("…(此行过长，省略 ");
    ASSERT_EQ(note, kMaxLogLineBytes) << cut.substr(0, 100);
    size_t shownOfText = kMaxLogLineBytes - cut.find('x');
    EXPECT_EQ(cut.substr(note), CutLineNote(kHuge - shownOfText));

    // A cut between the bytes of a character keeps the character whole; the lines around it
    // are shown as they came.
    EXPECT_EQ(Body(lines[1]), "short");
    EXPECT_TRUE(IsValidUtf8(lines[2]));
    EXPECT_LE(lines[2].find("…"), kMaxLogLineBytes);
    EXPECT_EQ(lines[2].compare(0, 6, "中中"), 0);
    EXPECT_EQ(lines[3], "short again");
    EXPECT_EQ(Body(lines[4]), "after");
}

TEST_F(ShellTest, DeviceFloodKeepsTheNewestLinesAndClearGivesMemoryBack) {
    ClearOutputLog(); // the welcome line
    constexpr int kSent = kMaxLogLines + 50000;
    CLogView* log = m_frame->GetOutputWnd()->GetLogView();
    std::string padding(60, '.');
    std::atomic<bool> done{false};
    long before = ResidentKb();
    std::thread worker([&] {
        for (int i = 0; i < kSent; ++i)
            m_frame->OnScriptLog(0, "脚本/main.lua", (padding + std::to_string(i)).c_str(),
                                 nullptr);
        done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }, 120000));
    worker.join();
    // The event loop writes every line by itself: the log's note line and final empty line
    // come on top of the lines kept.
    ASSERT_TRUE(PumpUntil(
        [&] { return log->DroppedLines() + log->GetLineCount() - 2 == uint64_t(kSent); }, 30000));
    std::vector<std::string> lines = Lines(LogText());
    ASSERT_GE(lines.size(), 2u);
    ASSERT_LE(lines.size(), static_cast<size_t>(kMaxLogLines) + 1);

    // The first line says how many went; the rest are the newest, none lost or repeated.
    uint64_t dropped = log->DroppedLines();
    EXPECT_EQ(lines[0], DroppedLinesNote(dropped));
    EXPECT_EQ(dropped + lines.size() - 1, static_cast<uint64_t>(kSent));
    EXPECT_EQ(Body(lines[1]), padding + std::to_string(dropped));
    EXPECT_EQ(Body(lines.back()), padding + std::to_string(kSent - 1));
    lines.clear();
    lines.shrink_to_fit();

    // Clear from the log's context menu, by mouse and keys as a user would.
    long full = ResidentKb();
    m_frame->Raise();
    log->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == log; }));
    wxUIActionSimulator sim;
    bool menuOpened = false;
    log->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        event.Skip();
        if (menuOpened)
            return;
        menuOpened = true;
        // The menu runs its own loop; the keys reach it from there.
        log->CallAfter([&] {
            wxUIActionSimulator keys;
            keys.Char(WXK_DOWN);
            keys.Char(WXK_DOWN);
            keys.Char(WXK_RETURN);
        });
    });
    sim.MouseMove(log->ClientToScreen(wxPoint(40, 10)));
    ASSERT_TRUE(shell_test::PumpUntilQuiet());
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return log->GetLength() == 0; }, 10000));
    EXPECT_TRUE(menuOpened);
    EXPECT_EQ(log->DroppedLines(), 0u);
    long cleared = ResidentKb();
    // Most of what the flood took comes back.
    EXPECT_LT(cleared - before, (full - before) / 2)
        << "before " << before << " full " << full << " cleared " << cleared;

    // The log works as before after a clear.
    PrintToLog("fresh");
    lines = Lines(LogText());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Body(lines[0]), "fresh");
}

// Each item of the log's menu has a key of its own: typed while the menu is open, it runs that
// item (two items on one key would only move between them).
TEST_F(ShellTest, LogMenuItemsRunByTheirOwnKeys) {
    CLogView* log = FocusLogWithALine(m_frame);
    ASSERT_NE(log, nullptr);

    wxChar key = 0;
    bool menuOpen = false;
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (menuOpen)
            wxUIActionSimulator().Char(WXK_ESCAPE); // a key that ran nothing: the test goes on
    });
    log->Bind(wxEVT_MENU_CLOSE, [&](wxMenuEvent& event) {
        event.Skip();
        menuOpen = false;
    });
    log->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        event.Skip();
        menuOpen = true;
        // The menu runs its own loop; the key reaches it from there.
        log->CallAfter([&, typed = key] {
            wxUIActionSimulator().Char(typed);
            closer.StartOnce(10000);
        });
    });
    const std::string text = LogText();
    struct Case {
        wxChar key;
        std::function<bool()> done;
    };
    const Case cases[] = {
        {'c', [&] { return GetClipboardText() == text; }},
        {'l', [&] { return log->GetLength() == 0; }},
    };
    ASSERT_TRUE(SetClipboardText("before"));
    log->SelectAll();
    wxUIActionSimulator sim;
    int x = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, char(c.key)));
        key = c.key;
        sim.MouseMove(log->ClientToScreen(wxPoint(x += 20, 10)));
        ASSERT_TRUE(shell_test::PumpUntilQuiet());
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
        EXPECT_TRUE(PumpUntil([&] { return !menuOpen && c.done(); }, 15000));
        closer.Stop();
    }
}

TEST_F(ShellTest, LinesInBurstsAtTheBoundAreAllWrittenWithoutAsking) {
    // Bursts small enough to be taken whole, each soon after the last, while the log is at its
    // bound: each batch drops older lines, and the next burst is announced meanwhile.
    ClearOutputLog(); // the welcome line
    constexpr int kBurst = 500, kSent = kMaxLogLines + 400 * kBurst;
    CLogView* log = m_frame->GetOutputWnd()->GetLogView();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < kSent; ++i) {
            m_frame->OnScriptLog(0, "脚本/main.lua", std::to_string(i).c_str(), nullptr);
            if (i % kBurst == kBurst - 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        done = true;
    });
    // Nothing asks for the text here: the event loop alone must write every line (the log's
    // note line and final empty line come on top of the lines kept).
    bool allWritten = PumpUntil(
        [&] {
            return done.load() && log->DroppedLines() + log->GetLineCount() - 2 == uint64_t(kSent);
        },
        60000);
    // A stalled log holds the sender too, as it waits while too much is pending.
    PumpUntil(
        [&] {
            log->Flush();
            return done.load();
        },
        60000);
    worker.join();
    ASSERT_TRUE(allWritten) << log->DroppedLines() << " dropped, " << log->GetLineCount()
                            << " lines";
    std::vector<std::string> lines = Lines(LogText());
    EXPECT_EQ(Body(lines.back()), std::to_string(kSent - 1));
}

TEST_F(ShellTest, DeviceBytesAreShownAsValidTextAndCopyNeverEmptiesTheClipboard) {
    ClearOutputLog(); // the welcome line
    CLogView* log = m_frame->GetOutputWnd()->GetLogView();
    const std::string base = (m_temp / "p").string() + "/";
    std::filesystem::create_directories(base + "脚本");
    testing_support::WriteFileBytes(base + "脚本/模块.lua", "x = 1\n");
    std::atomic<bool> done{false};
    std::thread worker([&] {
        m_frame->OnScriptLog(0, "脚本/main.lua", "utf8 中文", nullptr);
        m_frame->OnScriptLog(0, "脚本/main.lua", "gbk \xD6\xD0\xCE\xC4", nullptr);
        m_frame->OnScriptLog(0, "脚本/main.lua", "raw \xFF\xFE end", nullptr);
        m_frame->OnScriptLog(3, "脚本/\xC4\xA3\xBF\xE9.lua", "boom", base.c_str());
        done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }, 10000));
    worker.join();
    std::string text = LogText();
    EXPECT_TRUE(IsValidUtf8(text));
    std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(Body(lines[0]), "utf8 中文");
    EXPECT_EQ(Body(lines[1]), "gbk 中文");
    // Bytes that are GBK of nothing keep their value as private-use characters.
    EXPECT_EQ(Utf8ToGbkLossless(Body(lines[2])), "raw \xFF\xFE end");
    EXPECT_NE(lines[3].find("[文件:" + base + "脚本/模块.lua 行号:3] boom"), std::string::npos)
        << lines[3];

    // Select all and copy with the keys.
    SetClipboardText("before");
    m_frame->Raise();
    log->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == log; }));
    wxUIActionSimulator sim;
    sim.KeyDown('A', wxMOD_CONTROL);
    sim.KeyUp('A', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return log->GetSelectionEnd() == log->GetLength(); }, 3000));
    sim.KeyDown('C', wxMOD_CONTROL);
    sim.KeyUp('C', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return GetClipboardText() != "before"; }, 3000));
    EXPECT_EQ(GetClipboardText(), text);

    // Whatever bytes the helper is given, a non-empty text never empties the clipboard.
    ASSERT_TRUE(SetClipboardText("a\xFF"
                                 "b"));
    EXPECT_EQ(GetClipboardText(), "a\xEF\xBF\xBD"
                                  "b");
    EXPECT_FALSE(SetClipboardText(""));
    EXPECT_EQ(GetClipboardText(), "a\xEF\xBF\xBD"
                                  "b");
}

// Copy with nothing selected leaves what the clipboard holds, by key, by the pane's menu and by
// the main window's command.
TEST_F(ShellTest, CopyWithNothingSelectedLeavesTheClipboardAlone) {
    CLogView* log = FocusLogWithALine(m_frame);
    ASSERT_NE(log, nullptr);
    struct Case {
        const char* name;
        std::function<void()> copy;
    };
    wxUIActionSimulator sim;
    const Case cases[] = {
        {"Ctrl+C",
         [&] {
             sim.KeyDown('C', wxMOD_CONTROL);
             sim.KeyUp('C', wxMOD_CONTROL);
         }},
        {"pane menu",
         [&] {
             wxCommandEvent event(wxEVT_MENU, wxID_COPY);
             event.SetEventObject(log);
             log->GetEventHandler()->ProcessEvent(event);
         }},
        {"main window command",
         [&] {
             wxCommandEvent event(wxEVT_MENU, WxId(ID_EDIT_COPY));
             m_frame->GetEventHandler()->ProcessEvent(event);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log->SetEmptySelection(log->GetLength());
        ASSERT_TRUE(SetClipboardText("before"));
        c.copy();
        // Keys arrive in order: once a following Ctrl+A has selected the log, the copy is done.
        sim.KeyDown('A', wxMOD_CONTROL);
        sim.KeyUp('A', wxMOD_CONTROL);
        ASSERT_TRUE(PumpUntil(
            [&] {
                return log->GetSelectionStart() == 0 && log->GetSelectionEnd() == log->GetLength();
            },
            3000));
        EXPECT_EQ(GetClipboardText(), "before");
    }
}

TEST_F(ShellTest, DoubleClickOnAnErrorLineOpensTheFileAtThatLine) {
    std::string base = (m_temp / "proj").string() + "/";
    std::string script;
    for (int i = 1; i <= 20; ++i)
        script += "print(" + std::to_string(i) + ")\n";
    testing_support::WriteFileBytes(base + "脚本/main.lua", script);
    SendOutputRecord(base, "脚本/main.lua", 12, "boom", kOutputColour, 0);
    SendOutputRecord(base, "脚本/missing.lua", 3, "gone", kOutputColour, 0);
    SendOutputRecord(base, "脚本/../../../etc/hostname", 1, "escape", kOutputColour, 0);

    CLogView* log = m_frame->GetOutputWnd()->GetLogView();
    std::vector<std::string> lines = Lines(LogText());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[1].find("[文件:" + base + "脚本/main.lua 行号:12] boom"), std::string::npos)
        << lines[1];

    // Lines whose file does not exist or that leave the project open nothing.
    EXPECT_FALSE(log->OpenLineAt(0));
    EXPECT_FALSE(log->OpenLineAt(2));
    EXPECT_FALSE(log->OpenLineAt(3));
    EXPECT_EQ(GetActiveView(), nullptr);

    // A real double click on the error line.
    m_frame->Raise();
    log->SetFocus();
    log->ScrollToLine(0);
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == log; }));
    ASSERT_TRUE(shell_test::PumpUntilQuiet());
    wxPoint point =
        log->ClientToScreen(log->PointFromPosition(log->PositionFromLine(1)) + wxPoint(20, 4));
    wxUIActionSimulator sim;
    sim.MouseMove(point);
    ASSERT_TRUE(shell_test::PumpUntilQuiet());
    sim.MouseDblClick();
    ASSERT_TRUE(PumpUntil([] { return GetActiveView() != nullptr; }, 3000));
    auto* view = dynamic_cast<CvemtView*>(GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument()->GetFilename().utf8_string(), base + "脚本/main.lua");
    EXPECT_EQ(view->GetCtrl()->GetCurrentLine(), 11);
}

TEST_F(ShellTest, ClosingWhileAWorkerSendsDoesNotDeadlock) {
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread worker([&] {
        while (!stop) {
            PrintToLog("busy %d", sent.load());
            ++sent;
        }
    });
    ASSERT_TRUE(PumpUntil([&] { return sent > 100; }));
    m_frame->Close(true);
    ASSERT_TRUE(PumpUntil([&] { return m_app->GetMainFrame() == nullptr; }));
    // The worker still runs, its lines now dropped without waiting: it gets through many more
    // while this thread serves nothing.
    int before = sent;
    EXPECT_TRUE(testing_support::WaitFor([&] { return sent.load() > before + 100; }, 5000));
    stop = true;
    worker.join();
}
