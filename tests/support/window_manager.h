#pragma once

// A window manager (openbox) on the test display for one test, and what its title bar does.

#include <sys/types.h>

class wxTopLevelWindow;

namespace testing_support {

class WindowManager {
public:
    // Starts openbox in a session of its own; Running() says when it has taken the display.
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool Started() const { return m_pid > 0; }
    // True while a window manager holds the display (owns its window manager selection).
    static bool Running();

private:
    pid_t m_pid = -1;
};

// True once a window manager has taken the window (its WM_STATE is set): before, it ignores what
// is asked of the window.
bool IsManaged(wxTopLevelWindow* window);
bool IsManaged(unsigned long xWindow);

// Maximises or restores a window as its title bar's button does: the window manager is asked
// (a _NET_WM_STATE message to the root window), and the program learns of it afterwards.
bool ClickMaximizeButton(wxTopLevelWindow* window, bool maximize);

} // namespace testing_support
