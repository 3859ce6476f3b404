#include "tests/support/window_manager.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "tests/support/close_box.h"

namespace testing_support {

WindowManager::WindowManager() {
    m_pid = ::fork();
    if (m_pid == 0) {
        ::setsid();
        ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        ::_exit(127);
    }
}

WindowManager::~WindowManager() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}

namespace {

// True when the window has the property, of any type.
bool HasProperty(unsigned long window, const char* name) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found =
        XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        type != None && count > 0;
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return found;
}

} // namespace

// The window manager owns the display's window manager selection and has put the window that
// owns it on the root window as its check window, which it does once it redirects the mapping
// of windows to itself. A check window left by a window manager that has gone owns nothing.
bool WindowManager::Running() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window owner = XGetSelectionOwner(display, XInternAtom(display, "WM_S0", False));
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool running = false;
    if (owner != None &&
        XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        type == XA_WINDOW && count == 1)
        running = *reinterpret_cast<Window*>(data) == owner;
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return running;
}

bool IsManaged(wxTopLevelWindow* window) {
    return IsManaged(XWindowOf(window));
}

bool IsManaged(unsigned long xWindow) {
    return xWindow && HasProperty(xWindow, "WM_STATE");
}

bool ClickMaximizeButton(wxTopLevelWindow* window, bool maximize) {
    // Added or removed, both ways, on the user's behalf (2).
    return SendClientMessage(XWindowOf(window), "_NET_WM_STATE",
                             {{nullptr, maximize ? 1 : 0},
                              {"_NET_WM_STATE_MAXIMIZED_VERT"},
                              {"_NET_WM_STATE_MAXIMIZED_HORZ"},
                              {nullptr, 2}},
                             true);
}

} // namespace testing_support
