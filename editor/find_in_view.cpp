#include "editor/find_in_view.h"

#include "editor/scintilla_ctrl.h"

namespace {

struct Match {
    int start = -1;
    int end = -1;
    bool Found() const { return start >= 0; }
};

int Position(CScintillaCtrl* edit, int message, int position) {
    return static_cast<int>(edit->Send(message, position));
}

// One search of [from, to), backwards when to < from. The control's regular expressions do not
// look at word boundaries, so whole words are checked here and other matches passed over.
Match Search(CScintillaCtrl* edit, int from, int to, const std::string& pattern, int flags) {
    const bool forward = from <= to;
    const wxString text = wxString::FromUTF8(pattern.data(), pattern.size());
    while (true) {
        Match match;
        match.start = edit->FindText(from, to, text, flags, &match.end);
        if (!match.Found() || !(flags & SCFIND_WHOLEWORD) ||
            edit->IsRangeWord(match.start, match.end))
            return match;
        int next = forward ? Position(edit, SCI_POSITIONAFTER, match.start)
                           : Position(edit, SCI_POSITIONBEFORE, match.end);
        if (!forward && next >= from)
            next = Position(edit, SCI_POSITIONBEFORE, from);
        if (forward ? next <= from || next > to : next >= from || next < to)
            return Match();
        from = next;
    }
}

void Select(CScintillaCtrl* edit, const Match& match) {
    edit->Send(SCI_SETSEL, match.start, match.end);
}

int Caret(CScintillaCtrl* edit) {
    return static_cast<int>(edit->Send(SCI_GETCURRENTPOS));
}

Match NextMatch(CScintillaCtrl* edit, const std::string& pattern, int flags) {
    int length = edit->GetLength();
    Match match = Search(edit, Caret(edit), length, pattern, flags);
    if (!match.Found())
        match = Search(edit, 0, length, pattern, flags);
    return match;
}

} // namespace

int FindDialogFlags(bool matchCase, bool wholeWord) {
    return SCFIND_REGEXP | (matchCase ? SCFIND_MATCHCASE : 0) | (wholeWord ? SCFIND_WHOLEWORD : 0);
}

bool FindPreviousInEditor(CScintillaCtrl* edit, const std::string& pattern, int flags) {
    int caret = Caret(edit);
    Match match = Search(edit, caret, 0, pattern, flags);
    // The match selected last ends at the caret: look before it.
    if (match.Found() && match.end == caret && match.start < caret)
        match = Search(edit, match.start, 0, pattern, flags);
    if (!match.Found())
        match = Search(edit, edit->GetLength(), 0, pattern, flags);
    if (!match.Found())
        return false;
    Select(edit, match);
    return true;
}

bool FindNextInEditor(CScintillaCtrl* edit, const std::string& pattern, int flags) {
    Match match = NextMatch(edit, pattern, flags);
    if (!match.Found())
        return false;
    Select(edit, match);
    return true;
}

bool ReplaceNextInEditor(CScintillaCtrl* edit, const std::string& pattern,
                         const std::string& replacement, int flags) {
    Match match = NextMatch(edit, pattern, flags);
    if (!match.Found())
        return false;
    Select(edit, match);
    edit->ReplaceSel(replacement);
    return true;
}

int ReplaceAllInEditor(CScintillaCtrl* edit, const std::string& pattern,
                       const std::string& replacement, int flags) {
    int count = 0;
    int from = 0;
    while (from <= edit->GetLength()) {
        Match match = Search(edit, from, edit->GetLength(), pattern, flags);
        if (!match.Found())
            break;
        Select(edit, match);
        edit->ReplaceSel(replacement);
        ++count;
        from = match.start + static_cast<int>(replacement.size());
        // A match of nothing would be found again at the same place: step over one character.
        if (match.end == match.start) {
            if (from >= edit->GetLength())
                break;
            from = Position(edit, SCI_POSITIONAFTER, from);
        }
    }
    return count;
}
