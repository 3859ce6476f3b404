#pragma once

class wxTopLevelWindow;

namespace testing_support {

// The window's X id; 0 when it has none yet.
unsigned long XWindowOf(wxTopLevelWindow* window);

// Asks a top-level window to close the way a window manager does when its close box is clicked:
// the WM_DELETE_WINDOW client message goes through the X server to the window, so GTK's
// delete-event and wx's close event follow as for a user. False when the window has no X window.
bool ClickCloseBox(wxTopLevelWindow* window);

} // namespace testing_support
