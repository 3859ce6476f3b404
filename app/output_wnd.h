#pragma once

// The output pane: the log ("调试") where every part of the program writes time-stamped lines,
// and the function-description page ("功能说明").

#include <memory>
#include <string>

#include <wx/panel.h>
#include <wx/stc/stc.h>
#include <wx/timer.h>

class MessageTarget;
class wxAuiNotebook;
class CFunPanel;

// The read-only log. Lines are collected and written to the control in batches (at most a few
// tens of milliseconds late), always in the order they came.
class CLogView : public wxStyledTextCtrl {
public:
    explicit CLogView(wxWindow* parent);

    // User-interface thread. Adds one line; a line end is added when it has none.
    void AppendText(const std::string& text, int colour);
    void Clear();
    // Writes pending lines now.
    void Flush();
    // The whole text, pending lines included (UTF-8).
    std::string GetAllText();
    // The double click's action on a line number (0-based): reads file and line from the
    // line and opens the file there. True when something opened.
    bool OpenLineAt(int lineIndex);
    void CopySelection();

private:
    void OnDoubleClick(wxStyledTextEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnKeyDown(wxKeyEvent& event);

    std::string pending_;
    size_t capacity_ = 0;
    wxTimer flushTimer_;
};

class COutputWnd : public wxPanel {
public:
    explicit COutputWnd(wxWindow* parent);
    ~COutputWnd() override;

    // Any thread: one line to the log, handed to the user-interface thread and waited for.
    // Text and file are UTF-8. showLog brings the log tab to the front.
    void AddLog(int line, const char* file, const char* text, const std::string& baseFolder,
                int showLog, int colour);
    // User-interface thread: shows the description on the second tab.
    void ShowFunctionHelp(const std::string& description, const std::string& example);

    CLogView* GetLogView() const { return log_; }
    wxAuiNotebook* GetTabs() const { return tabs_; }
    const std::shared_ptr<MessageTarget>& GetMessageTarget() const { return target_; }

private:
    struct LogLineRecord {
        int line;
        std::string file;
        std::string text;
        std::string baseFolder;
        int colour;
    };
    void OnOutputLog(const LogLineRecord& record);

    wxAuiNotebook* tabs_ = nullptr;
    CLogView* log_ = nullptr;
    CFunPanel* m_wndFunPanel = nullptr; // the function-description page
    std::shared_ptr<MessageTarget> target_;
};
