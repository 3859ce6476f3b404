// The program itself started under a window manager on a profile that says it was maximised:
// it comes up maximised, and un-maximised it takes the saved normal placement.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "shell_fixture.h"
#include "tests/support/close_box.h"
#include "tests/support/shell_environment.h"
#include "tests/support/test_support.h"
#include "tests/support/window_manager.h"

namespace {

constexpr int kWaitMs = 30000;

// The values of a window's list property (atoms or windows); empty when it has none.
std::vector<unsigned long> ListProperty(Display* display, Window window, const char* name,
                                        Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False,
                           type, &actual, &format, &count, &after, &data) == Success &&
        actual == type && format == 32)
        values.assign(reinterpret_cast<unsigned long*>(data),
                      reinterpret_cast<unsigned long*>(data) + count);
    if (data)
        XFree(data);
    return values;
}

// The program's top-level window as the window manager lists it; 0 while there is none.
Window ClientOf(Display* display, pid_t pid) {
    for (unsigned long window : ListProperty(display, DefaultRootWindow(display),
                                             "_NET_CLIENT_LIST", XA_WINDOW)) {
        auto pids = ListProperty(display, window, "_NET_WM_PID", XA_CARDINAL);
        if (!pids.empty() && static_cast<pid_t>(pids[0]) == pid)
            return window;
    }
    return 0;
}

bool Maximized(Display* display, Window window) {
    const Atom horz = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    for (unsigned long atom : ListProperty(display, window, "_NET_WM_STATE", XA_ATOM))
        if (atom == horz)
            return true;
    return false;
}

// The window's inside on the screen.
XRectangle InsideOf(Display* display, Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {static_cast<short>(x), static_cast<short>(y),
            static_cast<unsigned short>(attributes.width),
            static_cast<unsigned short>(attributes.height)};
}

} // namespace

TEST(PlacementAtStart, AMaximisedProfileComesUpMaximisedAndUnmaximisesToItsNormalPlace) {
    testing_support::TempDir temp;
    testing_support::PrepareShellEnvironment(temp.path());
    std::filesystem::create_directories(temp / "config" / "vemt");
    std::ofstream(temp / "config" / "vemt" / "vemt.conf")
        << "[Workspace/WindowPlacement]\nMainWindowRect=200,100,900,640\nMaximized=1\n";
    testing_support::WindowManager manager;
    ASSERT_TRUE(manager.Started());
    ASSERT_TRUE(shell_test::PumpUntil(&testing_support::WindowManager::Running, kWaitMs));

    const pid_t pid =
        testing_support::SpawnProgram({std::string(QUOBIN_PROGRAM_DIR) + "/quobin"});
    ASSERT_GT(pid, 0);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Window window = 0;
    EXPECT_TRUE(shell_test::PumpUntil(
        [&] {
            window = window ? window : ClientOf(display, pid);
            return window && Maximized(display, window);
        },
        kWaitMs))
        << (window ? "shown, not maximised" : "no window");

    if (window) {
        // The title bar's button: the window manager is asked, on the user's behalf.
        ASSERT_TRUE(testing_support::SendClientMessage(window, "_NET_WM_STATE",
                                                       {{nullptr, 0},
                                                        {"_NET_WM_STATE_MAXIMIZED_VERT"},
                                                        {"_NET_WM_STATE_MAXIMIZED_HORZ"},
                                                        {nullptr, 2}},
                                                       true));
        // The inside of the saved outer rectangle: within the window manager's frame.
        auto normal = [&] {
            const XRectangle inside = InsideOf(display, window);
            return !Maximized(display, window) && inside.x >= 200 && inside.x <= 210 &&
                   inside.y >= 100 && inside.y <= 140 && inside.width <= 900 &&
                   inside.width >= 880 && inside.height <= 640 && inside.height >= 600;
        };
        EXPECT_TRUE(shell_test::PumpUntil(normal, kWaitMs))
            << InsideOf(display, window).x << "," << InsideOf(display, window).y << " "
            << InsideOf(display, window).width << "x" << InsideOf(display, window).height;
    }
    XCloseDisplay(display);
    kill(pid, SIGTERM);
    EXPECT_TRUE(shell_test::PumpUntil([&] { return waitpid(pid, nullptr, WNOHANG) == pid; },
                                      kWaitMs));
}
