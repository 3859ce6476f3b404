#pragma once

// The Scintilla editing control as the editor classes use it: wx's wxStyledTextCtrl driven by
// raw messages (editor/scintilla_messages.h). Text crosses this class as UTF-8 bytes with their
// length; the control runs in UTF-8.

#include <string>
#include <string_view>

#include <wx/stc/stc.h>

#include "editor/scintilla_messages.h"

class CScintillaCtrl : public wxStyledTextCtrl {
public:
    static constexpr int kChildId = 10000;

    CScintillaCtrl() = default;

    // Creates the control as a child of `parent` and runs OnCreate. False when either fails.
    bool Create(wxWindow* parent, const wxRect& rect);

    // One raw message to the control.
    wxIntPtr Send(int message, wxUIntPtr wParam = 0, wxIntPtr lParam = 0) {
        return SendMsg(message, wParam, lParam);
    }
    // A text argument, passed NUL-terminated.
    wxIntPtr Send(int message, wxUIntPtr wParam, const std::string& text) {
        return SendMsg(message, wParam, reinterpret_cast<wxIntPtr>(text.c_str()));
    }

    // The selected text, NUL bytes included.
    std::string GetSelText();
    // The line with its line end.
    std::string GetLine(int line);
    // The text of [start, end), NUL bytes included.
    std::string GetTextRange(int start, int end);
    std::string GetAllText();
    int GetLineIndentation(int line) {
        return static_cast<int>(Send(SCI_GETLINEINDENTATION, line));
    }
    int LineFromPosition(int position) {
        return static_cast<int>(Send(SCI_LINEFROMPOSITION, position));
    }
    // Replaces the selection with the text, NUL bytes included. Here and in InsertText the
    // text's line ends become the document's, whatever made the text (snippets, completions,
    // the formatters).
    void ReplaceSel(std::string_view text);
    // Replaces the selection with exactly these bytes (line ends as they are) and selects them:
    // for text made of the selection itself, such as its comment, which must keep its bytes.
    void ReplaceSelKeepingBytes(std::string_view text);
    // Inserts at a position without moving the caret past it.
    void InsertText(int position, std::string_view text);
    int GetLength() { return static_cast<int>(Send(SCI_GETTEXTLENGTH)); }
    // The line end that Enter inserts ("\r\n", "\r" or "\n").
    std::string GetEolText();
    // Takes the line end of the text's first line as the document's (CR LF without one).
    void AdoptLineEnds();

    // Styles the text (and so folds it) up to its end in idle time, a slice of a few
    // milliseconds per idle moment, so that a jump far into a long text finds it done instead
    // of styling all that lies before on the way. Keys and paints come before each slice;
    // an edit only moves where the styling goes on from. A short text is styled at once.
    void StyleAtIdle();
    bool IsStylingAtIdle() const { return m_stylingAtIdle; }

protected:
    // The set-up once the window exists; -1 fails the creation.
    virtual int OnCreate() { return 0; }

private:
    void OnIdleStyling(wxIdleEvent& event);

    bool m_stylingAtIdle = false;
    int m_sliceLines = 2000; // lines styled per idle moment, fitted to the time each took
};
