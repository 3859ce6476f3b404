#include "app/output_wnd.h"

#include <algorithm>
#include <climits>

#include <wx/aui/auibook.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "app/core/output_log.h"
#include "app/device_state.h"
#include "app/log_line.h"
#include "app/open_document.h"
#include "editor/fun_panel.h"
#include "platform/command_ids.h"
#include "platform/ui_helpers.h"
#include "platform/window_message.h"

namespace {

constexpr int kLogStyle = 1;
constexpr int kFlushDelayMs = 30;
// A batch this large is written at once rather than waiting for the timer.
constexpr size_t kFlushBytes = 256 << 10;

// 0x00BBGGRR as the Windows design gives colours.
wxColour FromColorRef(int value) {
    return wxColour(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

bool EndsWith(const std::string& text, const char* suffix) {
    size_t length = std::char_traits<char>::length(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

} // namespace

CLogView::CLogView(wxWindow* parent)
    : wxStyledTextCtrl(parent, 2, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE),
      flushTimer_(this) {
    SetCodePage(wxSTC_CP_UTF8);
    wxFont font(wxFontInfo(9).FaceName("WenQuanYi Micro Hei"));
    StyleSetFont(wxSTC_STYLE_DEFAULT, font);
    StyleSetForeground(wxSTC_STYLE_DEFAULT, FromColorRef(0x00FF00));
    StyleSetBackground(wxSTC_STYLE_DEFAULT, *wxWHITE);
    StyleClearAll();
    StyleSetForeground(kLogStyle, FromColorRef(kOutputColour));
    SetMarginWidth(0, 0);
    SetMarginWidth(1, 0);
    SetUndoCollection(false);
    SetReadOnly(true);
    SetEOLMode(wxSTC_EOL_LF);
    SetWrapMode(wxSTC_WRAP_NONE);
    SetLayoutCache(wxSTC_CACHE_PAGE);
    SetCaretLineVisible(false);
    UsePopUp(wxSTC_POPUP_NEVER);

    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Flush(); });
    Bind(wxEVT_STC_DOUBLECLICK, &CLogView::OnDoubleClick, this);
    Bind(wxEVT_CONTEXT_MENU, &CLogView::OnContextMenu, this);
    Bind(wxEVT_KEY_DOWN, &CLogView::OnKeyDown, this);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { CopySelection(); }, wxID_COPY);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Clear(); }, wxID_CLEAR);
}

void CLogView::AppendText(const std::string& text, int) {
    pending_ += text;
    if (!EndsWith(text, "\n"))
        pending_ += '\n';
    if (pending_.size() >= kFlushBytes)
        Flush();
    else if (!flushTimer_.IsRunning())
        flushTimer_.StartOnce(kFlushDelayMs);
}

void CLogView::Flush() {
    flushTimer_.Stop();
    if (pending_.empty())
        return;
    int start = GetLength();
    // Room grows by doubling, so that the text is not copied on every batch.
    size_t needed = static_cast<size_t>(start) + pending_.size();
    if (needed > capacity_) {
        capacity_ = std::max(needed, capacity_ * 2);
        Allocate(static_cast<int>(std::min<size_t>(capacity_, INT_MAX / 2)));
    }
    SetReadOnly(false);
    AppendTextRaw(pending_.data(), static_cast<int>(pending_.size()));
    SetReadOnly(true);
    StartStyling(start);
    SetStyling(GetLength() - start, kLogStyle);
    pending_.clear();
    // The log follows its last line without disturbing a selection.
    SetFirstVisibleLine(std::max(0, GetLineCount() - LinesOnScreen()));
}

void CLogView::Clear() {
    flushTimer_.Stop();
    pending_.clear();
    capacity_ = 0;
    SetReadOnly(false);
    ClearAll();
    SetReadOnly(true);
}

std::string CLogView::GetAllText() {
    Flush();
    wxCharBuffer text = GetTextRaw();
    return std::string(text.data(), text.length());
}

void CLogView::CopySelection() {
    Flush();
    wxCharBuffer text = GetSelectedTextRaw();
    if (text.length() > 0)
        CopyTextToClipboard(this, std::string(text.data(), text.length()));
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
    if (!name.IsAbsolute() || !name.FileExists())
        return false;
    return OpenDocumentAtLine(file, number, EndsWith(file, ".ui") ? kDocLayout : kDocScript) != 0;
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
    menu.Append(wxID_CLEAR, wxString::FromUTF8("清除(&C)"));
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

COutputWnd::COutputWnd(wxWindow* parent) : wxPanel(parent, ID_VIEW_OUTPUTWND) {
    tabs_ = new wxAuiNotebook(this, 1, wxDefaultPosition, wxDefaultSize,
                              wxAUI_NB_BOTTOM | wxAUI_NB_TAB_SPLIT | wxAUI_NB_TAB_MOVE);
    log_ = new CLogView(tabs_);
    m_wndFunPanel = new CFunPanel;
    m_wndFunPanel->CreatePanel(tabs_, wxRect());
    tabs_->AddPage(log_, wxString::FromUTF8("调试"), true);
    tabs_->AddPage(m_wndFunPanel, wxString::FromUTF8("功能说明"), false);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(tabs_, 1, wxEXPAND);
    SetSizer(sizer);
    target_ = MessageTarget::Create(this);
}

COutputWnd::~COutputWnd() {
    target_->SetClosing();
}

void COutputWnd::AddLog(int line, const char* file, const char* text, const std::string& baseFolder,
                        int showLog, int colour) {
    LogLineRecord record{line, file ? file : "", text ? text : "", baseFolder, colour};
    SendToWindow(target_, [this, &record, showLog] {
        OnOutputLog(record);
        if (showLog)
            tabs_->SetSelection(0);
    });
}

void COutputWnd::OnOutputLog(const LogLineRecord& record) {
    std::string line = FormatLogLine(CurrentTimeStamp(), record.line, record.file, record.text,
                                     record.baseFolder, GetLastRunProject());
    if (!line.empty())
        log_->AppendText(line, record.colour);
}

void COutputWnd::ShowFunctionHelp(const std::string& description, const std::string& example) {
    tabs_->SetSelection(1);
    m_wndFunPanel->SetFunctionText(description, example);
}
