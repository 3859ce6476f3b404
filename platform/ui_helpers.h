#pragma once

// Window-bound helpers shared by every pane and dialog.

#include <string>

#include <wx/image.h>

class wxView;
class wxWindow;
class wxTopLevelWindow;

// Puts UTF-8 text on the clipboard; malformed sequences become U+FFFD rather than emptying it.
// False when the clipboard cannot be opened; empty text leaves the clipboard as it was.
bool SetClipboardText(const std::string& text);
// The same; the owner window is kept for the callers' sake (the clipboard has no owner here).
bool CopyTextToClipboard(wxWindow* owner, const std::string& text);
// The clipboard's text as UTF-8, empty when it holds none.
std::string GetClipboardText();

// The folder picker titled "选择要保存的文件夹". True with the chosen folder; false with an empty
// folder when cancelled.
bool PickFolder(std::string* folder);

// The program icon as the window's big and small icon.
void SetDialogIcons(wxTopLevelWindow* window);

// The active view of the main window's active document child frame, or null.
wxView* GetActiveView();

// A PNG compiled into the program, by its resource id; an invalid image when there is none or
// it does not decode.
wxImage LoadPngResource(int id);
// The same by its name below resources/embed/.
wxImage LoadPngResource(const char* name);
