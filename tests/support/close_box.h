#pragma once

#include <initializer_list>

class wxTopLevelWindow;

namespace testing_support {

// The window's X id; 0 when it has none yet.
unsigned long XWindowOf(wxTopLevelWindow* window);

// One data word of a client message: an atom by its name, or a number when the name is null.
struct MessageWord {
    const char* atom = nullptr;
    long number = 0;
};
// Sends a client message of `type` about the X window, to the window itself or (toRoot) to the
// root window, where a window manager hears what its clients ask of it. False when it could not.
bool SendClientMessage(unsigned long window, const char* type,
                       std::initializer_list<MessageWord> words, bool toRoot);

// Asks a top-level window to close the way a window manager does when its close box is clicked:
// the WM_DELETE_WINDOW client message goes through the X server to the window, so GTK's
// delete-event and wx's close event follow as for a user. False when the window has no X window.
bool ClickCloseBox(wxTopLevelWindow* window);

} // namespace testing_support
