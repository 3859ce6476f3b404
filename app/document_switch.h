#pragma once

// The keyboard and the documents: the class library's keys that bring the next or the previous
// document forward, and the keyboard handed to the document that comes forward.

class wxAuiMDIParentFrame;

// Ctrl+Tab, Ctrl+F6 and Ctrl+PgDn bring the next document tab forward, with Shift (Ctrl+PgUp
// for Ctrl+PgDn) the previous one, wrapping around; the frame takes them before the focused
// window (the editor binds Ctrl+PgDn and Ctrl+PgUp itself). The document that comes forward
// gets the keyboard. When the frame becomes active with the keyboard on the document tab strip
// or nowhere (where the notebook leaves it when a page was added behind a dialog), the active
// document gets it.
void BindDocumentKeys(wxAuiMDIParentFrame* frame);

// Gives the keyboard to the active document's first window that takes it, when the keyboard is
// on the document tab strip or nowhere in the program.
void FocusActiveDocument(wxAuiMDIParentFrame* frame);

// The step a key makes through the document tabs: +1, -1, or 0 for a key that is none of them.
int DocumentStepOfKey(int keyCode, int modifiers);
