#include "app/output_wnd.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>

#include <wx/aui/auibook.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "app/log_line.h"
#include "platform/shell.h"
#include "base/output_log.h"
#include "device/core/device_state.h"
#include "editor/fun_panel.h"
#include "platform/command_ids.h"
#include "platform/ui_helpers.h"
#include "platform/window_message.h"
#include "services/log_feed.h"
#include "services/log_text.h"

namespace {

// 0x00BBGGRR as the Windows design gives colours.
wxColour FromColorRef(int value) {
    return wxColour(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

bool EndsWith(const std::string& text, const char* suffix) {
    size_t length = std::char_traits<char>::length(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// Trimming goes below the bounds by this share of them, so that it runs once per many batches:
// each trim moves the whole text twice (the note at its start, then the next append at its end).
constexpr int kTrimMarginShare = 4;
// Batches are written at most this often: each one repaints the log (and, through the docking
// layout, the frame around it), which costs the same for ten lines as for ten thousand.
constexpr auto kMinFlushInterval = std::chrono::milliseconds(25);
// Most text written in one go; the rest follows at the next turn of the event loop, so that
// input and painting get their turn in between.
constexpr size_t kMaxBatchBytes = 512 << 10;

} // namespace

CLogView::CLogView(wxWindow* parent, std::shared_ptr<LogFeed> feed, IShell* shell)
    : wxStyledTextCtrl(parent, 2, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE),
      m_feed(std::move(feed)), m_shell(shell), m_flushTimer(this) {
    wxFont font(wxFontInfo(9).FaceName("WenQuanYi Micro Hei"));
    StyleSetFont(wxSTC_STYLE_DEFAULT, font);
    StyleSetForeground(wxSTC_STYLE_DEFAULT, FromColorRef(0x00FF00));
    StyleSetBackground(wxSTC_STYLE_DEFAULT, *wxWHITE);
    StyleClearAll();
    // Every line is written in the output colour, so the text keeps style 0 and is never
    // styled: nothing per character is done for a batch.
    StyleSetForeground(0, FromColorRef(kOutputColour));
    SetMarginWidth(0, 0);
    SetMarginWidth(1, 0);
    SetUpDocument();
    SetWrapMode(wxSTC_WRAP_NONE);
    SetLayoutCache(wxSTC_CACHE_PAGE);
    SetCaretLineVisible(false);
    UsePopUp(wxSTC_POPUP_NEVER);
    // Nobody listens to changes of the log; the notices would cost per batch.
    SetModEventMask(0);

    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { WriteBatch(); });
    Bind(wxEVT_STC_DOUBLECLICK, &CLogView::OnDoubleClick, this);
    Bind(wxEVT_CONTEXT_MENU, &CLogView::OnContextMenu, this);
    Bind(wxEVT_KEY_DOWN, &CLogView::OnKeyDown, this);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { CopySelection(); }, wxID_COPY);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Clear(); }, wxID_CLEAR);
}

CLogView::~CLogView() = default;

// Settings that belong to the document, set again whenever the document is replaced.
void CLogView::SetUpDocument() {
    SetCodePage(wxSTC_CP_UTF8);
    SetUndoCollection(false);
    SetEOLMode(wxSTC_EOL_LF);
    SetReadOnly(true);
}

void CLogView::AppendLine(const std::string& text, int) {
    std::string lines;
    AppendLogLines(&lines, DeviceTextToUtf8(text));
    if (m_feed->Add(lines, false))
        CallAfter([this] { RequestFlush(); });
}

void CLogView::RequestFlush() {
    auto wait = m_lastFlush + kMinFlushInterval - std::chrono::steady_clock::now();
    if (wait <= wait.zero()) {
        WriteBatch();
    } else if (!m_flushTimer.IsRunning()) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
        m_flushTimer.StartOnce(static_cast<int>(ms) + 1);
    }
}

void CLogView::Flush() {
    while (WriteBatch()) {
    }
}

bool CLogView::WriteBatch() {
    m_flushTimer.Stop();
    bool more = false;
    std::string text = m_feed->Take(kMaxBatchBytes, &more);
    if (text.empty())
        return false;
    m_lastFlush = std::chrono::steady_clock::now();
    SetReadOnly(false);
    AppendTextRaw(text.data(), static_cast<int>(text.size()));
    DropOldestLines();
    SetReadOnly(true);
    // The log follows its last line without disturbing a selection.
    SetFirstVisibleLine(std::max(0, GetLineCount() - LinesOnScreen()));
    if (more)
        m_flushTimer.StartOnce(1);
    return more;
}

// Caller has made the document writable.
void CLogView::DropOldestLines() {
    // Lines of text: the last line is the empty one after the final line end, the first one
    // the note of earlier drops, if any.
    int first = m_dropped ? 1 : 0;
    int lines = GetLineCount() - 1 - first;
    int length = GetLength();
    if (lines <= kMaxLogLines && length <= kMaxLogBytes)
        return;
    int keepLines = kMaxLogLines - kMaxLogLines / kTrimMarginShare;
    int keepBytes = kMaxLogBytes - kMaxLogBytes / kTrimMarginShare;
    int end = first + std::max(0, lines - keepLines);
    if (length > keepBytes)
        end = std::max(end, LineFromPosition(length - keepBytes) + 1);
    end = std::min(end, GetLineCount() - 1);
    m_dropped += static_cast<uint64_t>(end - first);
    // The drop and the note both change the start of the text: one move of the text's gap.
    DeleteRange(PositionFromLine(first), PositionFromLine(end) - PositionFromLine(first));
    std::string note = DroppedLinesNote(m_dropped) + "\n";
    SetTargetRange(0, first ? PositionFromLine(1) : 0);
    ReplaceTargetRaw(note.data(), static_cast<int>(note.size()));
}

void CLogView::Clear() {
    m_feed->Clear();
    m_dropped = 0;
    // A fresh document: emptying the old one would keep its buffers at their largest.
    void* document = CreateDocument();
    SetDocPointer(document);
    ReleaseDocument(document);
    SetUpDocument();
    malloc_trim(0);
}

std::string CLogView::GetAllText() {
    Flush();
    wxCharBuffer text = GetTextRaw();
    return std::string(text.data(), text.length());
}

void CLogView::CopySelection() {
    Flush();
    // The selected text by its range: the control's selected-text buffer holds its closing NUL
    // even for an empty selection, which would put an empty text on the clipboard.
    const int start = GetSelectionStart();
    const int end = GetSelectionEnd();
    if (start >= end)
        return;
    wxCharBuffer text = GetTextRangeRaw(start, end);
    CopyTextToClipboard(this, std::string(text.data(), static_cast<size_t>(end - start)));
}

bool CLogView::OpenLineAt(int lineIndex) {
    Flush();
    if (lineIndex < 0 || lineIndex >= GetLineCount())
        return false;
    int start = PositionFromLine(lineIndex);
    int end = lineIndex + 1 < GetLineCount() ? PositionFromLine(lineIndex + 1) : GetLength();
    SetSelection(start, end);
    wxCharBuffer raw = GetTextRangeRaw(start, end);
    std::string text(raw.data(), raw.length());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    std::string file;
    int number = 0;
    if (!ParseLogLine(text, &file, &number))
        return false;
    // Only resolved paths open: a relative name would be taken against the current folder.
    wxFileName name(wxString::FromUTF8(file));
    if (!m_shell || !name.IsAbsolute() || !name.FileExists())
        return false;
    return m_shell->OpenDocumentAtLine(file, number,
                                       EndsWith(file, ".ui") ? kDocLayout : kDocScript) != 0;
}

void CLogView::OnDoubleClick(wxStyledTextEvent& event) {
    event.Skip();
    int position = GetSelectionStart();
    int line = LineFromPosition(position);
    CallAfter([this, line] { OpenLineAt(line); });
}

void CLogView::OnContextMenu(wxContextMenuEvent&) {
    wxMenu menu;
    menu.Append(wxID_COPY, wxString::FromUTF8("复制(&C)"));
    menu.Append(wxID_CLEAR, wxString::FromUTF8("清除(&L)"));
    PopupMenu(&menu);
    SetFocus();
}

void CLogView::OnKeyDown(wxKeyEvent& event) {
    if (event.GetModifiers() == wxMOD_CONTROL && event.GetKeyCode() == 'C') {
        CopySelection();
        return;
    }
    if (event.GetModifiers() == wxMOD_CONTROL && event.GetKeyCode() == 'A') {
        Flush();
        SelectAll();
        return;
    }
    event.Skip();
}

COutputWnd::COutputWnd(wxWindow* parent, IDialogs* dialogs, const IDeviceState* device,
                       IShell* shell)
    : wxPanel(parent, wxID_ANY), m_feed(std::make_shared<LogFeed>()), m_device(device) {
    m_tabs = new wxAuiNotebook(this, 1, wxDefaultPosition, wxDefaultSize,
                               wxAUI_NB_BOTTOM | wxAUI_NB_TAB_SPLIT | wxAUI_NB_TAB_MOVE);
    m_log = new CLogView(m_tabs, m_feed, shell);
    m_funPanel = new CFunPanel(dialogs);
    m_funPanel->CreatePanel(m_tabs, wxRect());
    m_tabs->AddPage(m_log, wxString::FromUTF8("调试"), true);
    m_tabs->AddPage(m_funPanel, wxString::FromUTF8("功能说明"), false);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_tabs, 1, wxEXPAND);
    SetSizer(sizer);
    m_target = MessageTarget::Create(this);
}

COutputWnd::~COutputWnd() {
    m_target->SetClosing();
    m_feed->SetClosing();
}

void COutputWnd::AddLog(int line, const char* file, const char* text, const std::string& baseFolder,
                        int showLog, int) {
    // The line is made here, off the user-interface thread for a device's flood; device bytes
    // are made valid before anything reads them.
    std::string shown = FormatLogLine(CurrentTimeStamp(), line, DeviceTextToUtf8(file ? file : ""),
                                      DeviceTextToUtf8(text ? text : ""), baseFolder,
                                      m_device ? m_device->LastRunProject() : std::string());
    bool onUiThread = wxIsMainThread();
    if (!shown.empty()) {
        std::string lines;
        AppendLogLines(&lines, shown);
        if (m_feed->Add(lines, !onUiThread))
            PostToWindow(m_target, [this] { m_log->RequestFlush(); });
    }
    if (showLog) {
        if (onUiThread)
            ShowLogTab();
        else
            PostToWindow(m_target, [this] { ShowLogTab(); });
    }
}

void COutputWnd::ShowLogTab() {
    // The tabs take the keyboard focus with the page; a line arriving while the author types
    // elsewhere must leave the keys where they go.
    wxWindow* focus = wxWindow::FindFocus();
    m_tabs->SetSelection(0);
    if (focus && focus != wxWindow::FindFocus() && !IsDescendant(focus))
        focus->SetFocus();
}

void COutputWnd::ShowFunctionHelp(const std::string& description, const std::string& example) {
    m_tabs->SetSelection(1);
    m_funPanel->SetFunctionText(description, example);
}
