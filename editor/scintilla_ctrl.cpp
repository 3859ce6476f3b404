#include "editor/scintilla_ctrl.h"

#include <algorithm>
#include <chrono>

#include "editor/core/code_text.h"
#include "editor/scintilla_messages.h"

bool CScintillaCtrl::Create(wxWindow* parent, const wxRect& rect) {
    if (!wxStyledTextCtrl::Create(parent, kChildId, rect.GetPosition(), rect.GetSize(), 0,
                                  wxSTCNameStr))
        return false;
    return OnCreate() != -1;
}

std::string CScintillaCtrl::GetTextRange(int start, int end) {
    if (end <= start)
        return {};
    // SCI_GETTEXTRANGE needs a record of pointers; wx's raw range call does the same with a
    // length, so NUL bytes come through.
    wxCharBuffer bytes = GetTextRangeRaw(start, end);
    return std::string(bytes.data(), static_cast<size_t>(end - start));
}

std::string CScintillaCtrl::GetSelText() {
    int start = static_cast<int>(Send(SCI_GETSELECTIONSTART));
    int end = static_cast<int>(Send(SCI_GETSELECTIONEND));
    return GetTextRange(start, end);
}

std::string CScintillaCtrl::GetLine(int line) {
    int start = static_cast<int>(Send(SCI_POSITIONFROMLINE, line));
    int length = static_cast<int>(Send(SCI_LINELENGTH, line));
    if (start < 0 || length <= 0)
        return {};
    return GetTextRange(start, start + length);
}

std::string CScintillaCtrl::GetAllText() {
    int length = static_cast<int>(Send(SCI_GETLENGTH));
    const char* text = reinterpret_cast<const char*>(Send(SCI_GETCHARACTERPOINTER));
    return std::string(text, static_cast<size_t>(length));
}

void CScintillaCtrl::ReplaceSel(std::string_view input) {
    const std::string converted = ConvertLineEnds(input, GetEolText());
    const std::string_view text = converted;
    if (text.find('\0') == std::string_view::npos) {
        Send(SCI_REPLACESEL, 0, std::string(text));
        return;
    }
    // SCI_REPLACESEL stops at a NUL; a target replacement takes a length.
    int start = static_cast<int>(Send(SCI_GETSELECTIONSTART));
    SetTargetStart(start);
    SetTargetEnd(static_cast<int>(Send(SCI_GETSELECTIONEND)));
    ReplaceTargetRaw(text.data(), static_cast<int>(text.size()));
    int caret = start + static_cast<int>(text.size());
    Send(SCI_SETSEL, caret, caret);
}

void CScintillaCtrl::ReplaceSelKeepingBytes(std::string_view text) {
    const int start = static_cast<int>(Send(SCI_GETSELECTIONSTART));
    SetTargetStart(start);
    SetTargetEnd(static_cast<int>(Send(SCI_GETSELECTIONEND)));
    ReplaceTargetRaw(text.data(), static_cast<int>(text.size()));
    Send(SCI_SETSEL, start, start + static_cast<int>(text.size()));
}

void CScintillaCtrl::InsertText(int position, std::string_view input) {
    const std::string converted = ConvertLineEnds(input, GetEolText());
    const std::string_view text = converted;
    if (text.find('\0') == std::string_view::npos) {
        Send(SCI_INSERTTEXT, position, std::string(text));
        return;
    }
    // The selection moves with the insertion as it does for SCI_INSERTTEXT.
    SetTargetStart(position);
    SetTargetEnd(position);
    ReplaceTargetRaw(text.data(), static_cast<int>(text.size()));
}

void CScintillaCtrl::AdoptLineEnds() {
    int mode = SC_EOL_CRLF; // what Enter inserts in a text that has no line end yet
    if (GetLineCount() > 1) {
        const int end = GetLineEndPosition(0);
        if (GetCharAt(end) == '\n')
            mode = SC_EOL_LF;
        else if (GetCharAt(end + 1) != '\n')
            mode = SC_EOL_CR;
    }
    Send(SCI_SETEOLMODE, mode);
}

std::string CScintillaCtrl::GetEolText() {
    switch (Send(SCI_GETEOLMODE)) {
    case SC_EOL_CR:
        return "\r";
    case SC_EOL_LF:
        return "\n";
    default:
        return "\r\n";
    }
}

namespace {

// What one idle slice of styling may take: short enough that a key typed meanwhile is not kept
// waiting for it.
constexpr double kSliceMs = 8.0;
// A text this short is styled at once, before it is first drawn: done later, the styling would
// draw the whole view a second time.
constexpr int kStyleAtOnceBytes = 64 * 1024;

} // namespace

void CScintillaCtrl::StyleAtIdle() {
    if (m_stylingAtIdle || Send(SCI_GETLEXER) == SCLEX_CONTAINER)
        return;
    if (GetLength() <= kStyleAtOnceBytes) {
        Send(SCI_COLOURISE, 0, -1);
        return;
    }
    m_stylingAtIdle = true;
    Bind(wxEVT_IDLE, &CScintillaCtrl::OnIdleStyling, this);
}

void CScintillaCtrl::OnIdleStyling(wxIdleEvent& event) {
    event.Skip();
    const int length = GetLength();
    const int styled = static_cast<int>(Send(SCI_GETENDSTYLED));
    if (styled >= length) {
        m_stylingAtIdle = false;
        Unbind(wxEVT_IDLE, &CScintillaCtrl::OnIdleStyling, this);
        return;
    }
    const int line = LineFromPosition(styled);
    const int lines = static_cast<int>(Send(SCI_GETLINECOUNT));
    const int start = static_cast<int>(Send(SCI_POSITIONFROMLINE, line));
    const int endLine = std::min(lines, line + m_sliceLines);
    const int end =
        endLine >= lines ? length : static_cast<int>(Send(SCI_POSITIONFROMLINE, endLine));
    const auto began = std::chrono::steady_clock::now();
    Send(SCI_COLOURISE, start, end);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    // The next slice as long as fits the time, within reason either way.
    const double fitted = ms > 0.05 ? m_sliceLines * kSliceMs / ms : m_sliceLines * 4.0;
    m_sliceLines = static_cast<int>(std::clamp(fitted, 200.0, 50000.0));
    event.RequestMore();
}
