#pragma once

// Window-bound helpers shared by every pane and dialog.

#include <string>

#include <wx/gdicmn.h>
#include <wx/image.h>

class wxSizer;
class wxString;
class wxView;
class wxWindow;
class wxTopLevelWindow;

// Puts UTF-8 text on the clipboard; malformed sequences become U+FFFD rather than emptying it.
// False when the clipboard cannot be opened; empty text leaves the clipboard as it was.
bool SetClipboardText(const std::string& text);
// The same; the owner window is kept for the callers' sake (the clipboard has no owner here).
bool CopyTextToClipboard(wxWindow* owner, const std::string& text);

// Redraws whatever of the window's top-level window lies in the screen rectangle, the parts that
// draw outside the class library's reach (a control's scroll bars) included: where a popup was.
void RedrawScreenArea(wxWindow* window, const wxRect& screenRect);
// The clipboard's text as UTF-8, empty when it holds none.
std::string GetClipboardText();
// Whether the clipboard holds text. Answered at once from what GTK last said; a clipboard changed
// since is asked again without waiting, and the menus and toolbar update when the answer differs.
bool ClipboardHoldsText();
// This program just put text on the clipboard.
void NoteClipboardHoldsText();

// A dialog's foot: the OK button with the label given and 取消 (Cancel), at the right.
wxSizer* MakeOkCancelRow(wxWindow* dialog, const wxString& okLabel);
// Gives the dialog its sizer: the form above an OK/Cancel row, 10 pixels around both, and fits it.
void SetFormAndButtons(wxTopLevelWindow* dialog, wxSizer* form, const wxString& okLabel);

// The program icon as the window's big and small icon.
void SetDialogIcons(wxTopLevelWindow* window);

// Enables or disables a control. A control that loses its keyboard focus this way hands it on to
// the next control of its window that can take it: GTK would leave the window with no focus at
// all, and then keys such as Esc reach none of its handlers.
void EnableKeepingFocus(wxWindow* control, bool enable);

// A PNG compiled into the program, by its resource id; an invalid image when there is none or
// it does not decode.
wxImage LoadPngResource(int id);
// The same by its name below resources/embed/.
wxImage LoadPngResource(const char* name);

// Loads the picture loader behind GTK's symbolic icons (SVG: the tree expanders' arrows) and runs
// it once on a tiny picture. Safe off the window thread, where the start runs it: the first paint
// of a tree would otherwise open and bind the SVG library first.
void PrepareSymbolicIconLoader();
