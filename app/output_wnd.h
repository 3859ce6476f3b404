#pragma once

// The output pane: the log ("调试") where every part of the program writes time-stamped lines,
// and the function-description page ("功能说明").

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <wx/panel.h>
#include <wx/stc/stc.h>
#include <wx/timer.h>

class MessageTarget;
class wxAuiNotebook;
class CFunPanel;
class IDialogs;
class IShell;

class LogFeed;

// Most lines the log keeps, and most bytes of text; past either the oldest lines are dropped
// (down to the bound less a margin, so that trimming is rare) and the first line says how many.
constexpr int kMaxLogLines = 200000;
constexpr int kMaxLogBytes = 32 << 20;

// The read-only log. Lines gather in a feed that any thread writes and are written to the
// control in batches, always in the order they came.
class CLogView : public wxStyledTextCtrl {
public:
    // `shell` opens the files the log's lines name; none: no line opens.
    CLogView(wxWindow* parent, std::shared_ptr<LogFeed> feed, IShell* shell = nullptr);
    ~CLogView() override;

    // User-interface thread. Adds one line; a line end is added when it has none.
    void AppendLine(const std::string& text, int colour);
    // Empties the log and gives its memory back.
    void Clear() override;
    // Writes pending lines now.
    void Flush();
    // Writes pending lines soon: now, or when a short while has passed since the last batch.
    void RequestFlush();
    // Lines dropped from the top since the last clear.
    uint64_t DroppedLines() const { return m_dropped; }
    // The whole text, pending lines included (UTF-8).
    std::string GetAllText();
    // The double click's action on a line number (0-based): reads file and line from the
    // line and opens the file there. True when something opened.
    bool OpenLineAt(int lineIndex);
    void CopySelection();

private:
    void SetUpDocument();
    // Writes one batch of pending lines; true when more are pending.
    bool WriteBatch();
    void DropOldestLines();
    void OnDoubleClick(wxStyledTextEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnKeyDown(wxKeyEvent& event);

    std::shared_ptr<LogFeed> m_feed;
    IShell* m_shell;
    uint64_t m_dropped = 0;
    wxTimer m_flushTimer;
    std::chrono::steady_clock::time_point m_lastFlush;
};

class IDeviceState;

class COutputWnd : public wxPanel {
public:
    // `dialogs` shows the boxes of the function-description page; `device` names the project
    // of the last run, against which the device's file names are resolved (none: no run);
    // `shell` opens the files the log's lines name (none: no line opens).
    explicit COutputWnd(wxWindow* parent, IDialogs* dialogs = nullptr,
                        const IDeviceState* device = nullptr, IShell* shell = nullptr);
    ~COutputWnd() override;

    // Any thread: one line to the log. The line is made on the calling thread and queued for
    // the user-interface thread; a worker waits only while too many lines are waiting. Text and
    // file are UTF-8 as far as the sender knows (device bytes may be anything). showLog brings
    // the log tab to the front.
    void AddLog(int line, const char* file, const char* text, const std::string& baseFolder,
                int showLog, int colour);
    // User-interface thread: shows the description on the second tab.
    void ShowFunctionHelp(const std::string& description, const std::string& example);

    CLogView* GetLogView() const { return m_log; }
    wxAuiNotebook* GetTabs() const { return m_tabs; }
    const std::shared_ptr<MessageTarget>& GetMessageTarget() const { return m_target; }

private:
    void ScheduleFlush();
    // Brings the log tab forward without taking the keyboard focus from another window.
    void ShowLogTab();

    std::shared_ptr<LogFeed> m_feed;
    wxAuiNotebook* m_tabs = nullptr;
    CLogView* m_log = nullptr;
    CFunPanel* m_funPanel = nullptr; // the function-description page
    const IDeviceState* m_device = nullptr;
    std::shared_ptr<MessageTarget> m_target;
};
