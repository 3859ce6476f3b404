// The program itself started under a window manager on a profile that says it was maximised:
// it comes up maximised, and un-maximised it takes the saved normal placement.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <fstream>
#include <memory>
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

// The program started on a profile that puts its window at 200,100, 900 by 640, under openbox.
class PlacementAtStart : public testing::Test {
protected:
    void UseProfile(bool maximized) {
        testing_support::PrepareShellEnvironment(m_temp.path());
        std::filesystem::create_directories(m_temp / "config" / "vemt");
        std::ofstream(m_temp / "config" / "vemt" / "vemt.conf")
            << "[Workspace/WindowPlacement]\nMainWindowRect=200,100,900,640\nMaximized="
            << (maximized ? 1 : 0) << "\n";
        m_manager = std::make_unique<testing_support::WindowManager>();
        ASSERT_TRUE(m_manager->Started());
        ASSERT_TRUE(shell_test::PumpUntil(&testing_support::WindowManager::Running, kWaitMs));
    }

    testing_support::TempDir m_temp;
    std::unique_ptr<testing_support::WindowManager> m_manager;
};

TEST_F(PlacementAtStart, AMaximisedProfileComesUpMaximisedAndUnmaximisesToItsNormalPlace) {
    ASSERT_NO_FATAL_FAILURE(UseProfile(true));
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

namespace {

// The sizes a program's top-level window had, as the X server told them: its inside when it was
// made, and its frame's outside from when the window manager shows the frame.
struct SizesSeen {
    std::vector<std::string> inside, frame;
};

// Starts the program and follows its window from its creation until it has been quiet a while
// after being framed; the window, 0 when none was framed.
Window StartAndFollow(Display* display, pid_t* pid, SizesSeen* seen) {
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    *pid = testing_support::SpawnProgram({std::string(QUOBIN_PROGRAM_DIR) + "/quobin"});
    auto text = [](int width, int height) {
        return std::to_string(width) + "x" + std::to_string(height);
    };
    std::vector<Window> created;
    Window client = 0, frame = 0;
    std::string frameSize, lastFrame; // the frame's sizes are those it has once shown
    bool frameMapped = false;
    auto settledAt = std::chrono::steady_clock::now();
    shell_test::PumpUntil(
        [&] {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                settledAt = std::chrono::steady_clock::now();
                if (event.type == CreateNotify) {
                    created.push_back(event.xcreatewindow.window);
                    seen->inside.push_back(text(event.xcreatewindow.width,
                                                event.xcreatewindow.height));
                } else if (event.type == ReparentNotify && event.xreparent.parent != root &&
                           !client) {
                    client = event.xreparent.window;
                    frame = event.xreparent.parent;
                } else if (event.type == ConfigureNotify && frame &&
                           event.xconfigure.window == frame) {
                    frameSize = text(event.xconfigure.width, event.xconfigure.height);
                } else if (event.type == MapNotify && frame && event.xmap.window == frame) {
                    frameMapped = true;
                }
                if (frameMapped && frameSize != lastFrame)
                    seen->frame.push_back(lastFrame = frameSize);
            }
            return client && ClientOf(display, *pid) == client &&
                   std::chrono::steady_clock::now() - settledAt > std::chrono::milliseconds(500);
        },
        kWaitMs);
    // Of the windows created, the sizes of the one that was framed.
    std::vector<std::string> inside;
    for (size_t i = 0; i < created.size(); ++i)
        if (created[i] == client)
            inside.push_back(seen->inside[i]);
    seen->inside = inside;
    XSelectInput(display, root, NoEventMask);
    return client;
}

} // namespace

// Closed and started again, the program's window comes up at its size at once: created at it and
// framed at it (it used to be mapped at its smallest in a corner, then moved and sized, and so
// drawn twice at each start).
TEST_F(PlacementAtStart, ASecondStartComesUpAtItsSizeAtOnce) {
    ASSERT_NO_FATAL_FAILURE(UseProfile(false));
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);

    for (bool second : {false, true}) {
        SCOPED_TRACE(second ? "second start" : "first start");
        pid_t pid = 0;
        SizesSeen seen;
        const Window window = StartAndFollow(display, &pid, &seen);
        ASSERT_GT(pid, 0);
        ASSERT_NE(window, 0u);
        if (second) {
            EXPECT_EQ(seen.inside.size(), 1u) << testing::PrintToString(seen.inside);
            EXPECT_EQ(seen.frame, std::vector<std::string>{"900x640"})
                << testing::PrintToString(seen.frame);
        }
        // Closed with its close box: it keeps its placement.
        ASSERT_TRUE(testing_support::SendClientMessage(
            window, "WM_PROTOCOLS", {{"WM_DELETE_WINDOW"}, {nullptr, CurrentTime}}, false));
        EXPECT_TRUE(shell_test::PumpUntil(
            [&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, kWaitMs));
    }
    XCloseDisplay(display);
}
