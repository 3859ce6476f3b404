#pragma once

// Find and replace in an editing control for the find dialog. The text searched for is a
// pattern of the control's regular expressions; a match is selected with the caret at its end.

#include <string>

class CScintillaCtrl;

// SCFIND_REGEXP, plus SCFIND_MATCHCASE and SCFIND_WHOLEWORD as asked.
int FindDialogFlags(bool matchCase, bool wholeWord);

// Selects the match before the caret; one that ends at the caret (the match selected last) is
// passed over. Wraps once to the end of the text. False, with nothing changed, without a match.
bool FindPreviousInEditor(CScintillaCtrl* edit, const std::string& pattern, int flags);
// Selects the match after the caret, wrapping once to the start.
bool FindNextInEditor(CScintillaCtrl* edit, const std::string& pattern, int flags);
// Replaces the match after the caret (wrapping once), not the selection.
bool ReplaceNextInEditor(CScintillaCtrl* edit, const std::string& pattern,
                         const std::string& replacement, int flags);
// Replaces every match from the start of the text; text that a replacement put in is not
// searched again. Returns the number of replacements.
int ReplaceAllInEditor(CScintillaCtrl* edit, const std::string& pattern,
                       const std::string& replacement, int flags);
