#pragma once

// A person at the X display, for benchmarks that time a program from outside, ours and the peer
// alike: programs started with folders of their own, keys pressed through the X test extension,
// and the X server's own record of every redraw (damage reported on the root window) to tell when
// the screen last changed. Only one timed program shows on the display at a time, so every redraw
// seen is that program's.

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace xuser {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

inline double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// --- figures ----------------------------------------------------------------------------------

inline double Quantile(std::vector<double> v, double q) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}
inline double Median(const std::vector<double>& v) {
    return Quantile(v, 0.5);
}
// The spread of a set of runs: the distance between its quartiles, over its median.
inline double Spread(const std::vector<double>& v) {
    double m = Median(v);
    return m > 0 ? (Quantile(v, 0.75) - Quantile(v, 0.25)) / m : -1;
}
inline double LoadAverage() {
    double load = -1;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = -1;
        std::fclose(f);
    }
    return load;
}
inline bool AllValid(const std::vector<double>& v) {
    return !v.empty() && std::none_of(v.begin(), v.end(), [](double x) { return x < 0; });
}

// --- programs ---------------------------------------------------------------------------------

// A home of its own for a program: configuration, cache, run-time and data folders below it.
struct Home {
    fs::path root;
    std::vector<std::string> extra; // more NAME=value entries

    // The folders, and GTK's settings for both programs: a caret that does not blink, so the
    // screen goes quiet once the work is drawn, and file dialogs without the recent files (the
    // list of earlier runs would differ from run to run).
    void Make() const {
        for (const char* sub : {"config/gtk-3.0", "cache", "run", "data"})
            fs::create_directories(root / sub);
        fs::permissions(root / "run", fs::perms::owner_all);
        std::ofstream(root / "config" / "gtk-3.0" / "settings.ini")
            << "[Settings]\ngtk-cursor-blink=false\ngtk-recent-files-enabled=false\n";
    }
    std::vector<std::string> Environment() const {
        std::vector<std::string> env;
        for (char** e = environ; *e; e++) {
            std::string entry = *e;
            if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_", 0) != 0 &&
                entry.rfind("QUOBIN_", 0) != 0)
                env.push_back(entry);
        }
        env.push_back("HOME=" + root.string());
        env.push_back("XDG_CONFIG_HOME=" + (root / "config").string());
        env.push_back("XDG_CACHE_HOME=" + (root / "cache").string());
        env.push_back("XDG_DATA_HOME=" + (root / "data").string());
        env.push_back("XDG_RUNTIME_DIR=" + (root / "run").string());
        // Scroll bars that fade in and out redraw for a quarter of a second after any change;
        // classic ones keep the end of the work the last redraw, in both programs.
        env.push_back("GTK_OVERLAY_SCROLLING=0");
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }
};

inline std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

inline pid_t Spawn(std::vector<std::string> args, std::vector<std::string> env) {
    std::vector<char*> argv = Pointers(args), envp = Pointers(env);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return pid;
}

inline bool Exited(pid_t pid) {
    return waitpid(pid, nullptr, WNOHANG) == pid;
}

// Ends a program: asked with SIGTERM, killed when still there 5 s later.
inline void Stop(pid_t pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    auto killBy = Clock::now() + std::chrono::seconds(5);
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (Clock::now() > killBy) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// With QUOBIN_BENCH_TRACE set to a folder, each step is told on standard error with a picture of
// the screen, numbered, in that folder.
inline void Trace(const std::string& step) {
    static int n = 0;
    if (const char* dir = std::getenv("QUOBIN_BENCH_TRACE")) {
        std::string shot = std::string(dir) + "/" + std::to_string(n++) + ".png";
        std::fprintf(stderr, "trace: %s (%s)\n", step.c_str(), shot.c_str());
        if (std::system(("import -window root " + shot).c_str()) != 0)
            std::fprintf(stderr, "trace: no picture\n");
    }
}

// --- the display ------------------------------------------------------------------------------

struct Redraw {
    Clock::time_point at;
    short x, y;
    unsigned short width, height;
};

class Desk {
public:
    Desk() {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return;
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }); // windows come and go
        int error = 0, major = 0, minor = 0;
        if (!XDamageQueryExtension(m_display, &m_damageEvent, &error) ||
            !XTestQueryExtension(m_display, &error, &error, &major, &minor)) {
            XCloseDisplay(m_display);
            m_display = nullptr;
            return;
        }
        m_pid = XInternAtom(m_display, "_NET_WM_PID", False);
        m_name = XInternAtom(m_display, "_NET_WM_NAME", False);
        m_utf8 = XInternAtom(m_display, "UTF8_STRING", False);
        m_wmCheck = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
        m_clients = XInternAtom(m_display, "_NET_CLIENT_LIST", False);
        m_active = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
        m_damage =
            XDamageCreate(m_display, DefaultRootWindow(m_display), XDamageReportRawRectangles);
        XSync(m_display, False);
    }
    ~Desk() {
        Stop(m_windowManager);
        if (m_display) {
            ReleaseSpareKeys();
            XCloseDisplay(m_display);
        }
    }
    bool Ok() const { return m_display != nullptr; }
    Display* GetDisplay() const { return m_display; }

    // Reads what the server reported so far; waits up to waitMs for the first report.
    void Drain(int waitMs = 0) {
        pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
        if (waitMs > 0 && !XPending(m_display))
            ::poll(&fd, 1, waitMs);
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type != m_damageEvent + XDamageNotify)
                continue;
            const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(event);
            m_log.push_back({Clock::now(), d.area.x, d.area.y, d.area.width, d.area.height});
        }
    }
    // Forgets the redraws reported so far.
    void Clear() {
        Drain();
        m_log.clear();
    }
    const std::vector<Redraw>& Log() const { return m_log; }

    // A redraw a person notices: not a blinking caret, one or two pixels wide.
    static bool Visible(const Redraw& d) { return d.width > 3 && d.height > 3; }

    // The last visible redraw after `since` once none has come for quietMs; false when the
    // screen was still changing at timeoutMs.
    bool WaitQuiet(Clock::time_point since, int quietMs, int timeoutMs, Clock::time_point* last) {
        auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        Clock::time_point latest = since;
        size_t seen = 0;
        while (Clock::now() < end) {
            Drain(1);
            for (; seen < m_log.size(); seen++)
                if (m_log[seen].at > since && Visible(m_log[seen]))
                    latest = std::max(latest, m_log[seen].at);
            if (Ms(Clock::now() - latest) >= quietMs) {
                *last = latest;
                return latest > since;
            }
        }
        return false;
    }

    // The first visible redraw after `since`; false when none came in timeoutMs.
    bool WaitRedraw(Clock::time_point since, int timeoutMs, Clock::time_point* first) {
        auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        size_t seen = 0;
        while (Clock::now() < end) {
            Drain(1);
            for (; seen < m_log.size(); seen++)
                if (m_log[seen].at > since && Visible(m_log[seen])) {
                    *first = m_log[seen].at;
                    return true;
                }
        }
        return false;
    }

    // Polls until found() gives a window; 0 when the time is up or the process ended.
    Window WaitFor(pid_t pid, const std::function<Window()>& found, int timeoutMs = 30000) {
        auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < end) {
            Drain();
            if (Window window = found())
                return window;
            if (Exited(pid))
                return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return 0;
    }

    bool Viewable(Window window) {
        XWindowAttributes attributes;
        return XGetWindowAttributes(m_display, window, &attributes) &&
               attributes.map_state == IsViewable;
    }

    std::string Title(Window window) {
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string title;
        if (XGetWindowProperty(m_display, window, m_name, 0, 1024, False, m_utf8, &type, &format,
                               &count, &after, &data) == Success &&
            data)
            title.assign(reinterpret_cast<char*>(data), count);
        if (data)
            XFree(data);
        return title;
    }

    // The shown top-level window of the process whose title satisfies wanted; 0 when none.
    Window FindTop(pid_t pid, const std::function<bool(const std::string&)>& wanted) {
        std::vector<Window> windows = TopWindows();
        for (auto w = windows.rbegin(); w != windows.rend(); ++w) { // the latest first
            XWindowAttributes attributes;
            if (WindowPid(*w) == pid && XGetWindowAttributes(m_display, *w, &attributes) &&
                attributes.map_state == IsViewable && attributes.width > 200 && wanted(Title(*w)))
                return *w;
        }
        return 0;
    }

    // Starts a window manager on the display when none runs, so that windows get the keyboard
    // as on a desktop (a closed dialog gives it back to its parent). It ends with this object.
    void StartWindowManager() {
        if (ListProperty(m_wmCheck).size() || !fs::exists("/usr/bin/openbox"))
            return;
        std::vector<std::string> env;
        for (char** e = environ; *e; e++)
            env.push_back(*e);
        m_windowManager = Spawn({"/usr/bin/openbox", "--sm-disable"}, env);
        auto end = Clock::now() + std::chrono::seconds(10);
        while (ListProperty(m_wmCheck).empty() && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // Gives the window the keyboard, as a person's click does.
    void Focus(Window window) {
        if (m_windowManager > 0) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = m_active;
            event.xclient.format = 32;
            event.xclient.data.l[0] = 2; // asked for by a pager, as a person's choice
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(m_display, DefaultRootWindow(m_display), False,
                       SubstructureRedirectMask | SubstructureNotifyMask, &event);
        } else {
            XRaiseWindow(m_display, window);
            XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        }
        XSync(m_display, False);
    }

    // Presses and releases a key given by its key symbol, with Control, Shift or Alt held.
    void Key(KeySym symbol, bool control = false, bool shift = false, bool alt = false) {
        KeyCode code = XKeysymToKeycode(m_display, symbol);
        if (code && XkbKeycodeToKeysym(m_display, code, 0, 0) != symbol)
            shift = true; // a symbol on the shifted level
        std::vector<KeyCode> held;
        if (control)
            held.push_back(XKeysymToKeycode(m_display, XK_Control_L));
        if (shift)
            held.push_back(XKeysymToKeycode(m_display, XK_Shift_L));
        if (alt)
            held.push_back(XKeysymToKeycode(m_display, XK_Alt_L));
        for (KeyCode k : held)
            XTestFakeKeyEvent(m_display, k, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        for (auto k = held.rbegin(); k != held.rend(); ++k)
            XTestFakeKeyEvent(m_display, *k, False, CurrentTime);
        XFlush(m_display);
    }
    // Clicks the left button at a point of the window given as fractions of its size.
    void Click(Window window, double fx, double fy) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, window, &attributes))
            return;
        PointAt(window, static_cast<int>(attributes.width * fx),
                static_cast<int>(attributes.height * fy));
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XFlush(m_display);
    }

    // Types UTF-8 text: ASCII through the keyboard's own keys (Latin-1 key symbols are the
    // characters themselves), other characters through a spare key mapped to them for the press.
    void Type(const std::string& text) {
        // Characters no key has get spare keys of their own, all before the first key goes in
        // and kept until the next text: a key remapped while the program has still to read the
        // last one would be read as the new character.
        ReleaseSpareKeys();
        std::vector<unsigned long> codes;
        for (size_t i = 0; i < text.size();) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            int length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            unsigned long code = length == 1 ? c : c & (0x3F >> (length - 1));
            for (int k = 1; k < length && i + k < text.size(); k++)
                code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            i += length;
            codes.push_back(code);
        }
        for (unsigned long code : codes) {
            bool known = code < 0x80;
            for (const auto& entry : m_spareKeys)
                known = known || entry.first == code;
            if (!known)
                MapSpareKey(code);
        }
        if (!m_spareKeys.empty())
            std::this_thread::sleep_for(
                std::chrono::milliseconds(100)); // the program reads the map
        for (unsigned long code : codes) {
            if (code < 0x80) {
                Key(code);
                continue;
            }
            for (const auto& entry : m_spareKeys)
                if (entry.first == code) {
                    XTestFakeKeyEvent(m_display, entry.second, True, CurrentTime);
                    XTestFakeKeyEvent(m_display, entry.second, False, CurrentTime);
                    XSync(m_display, False);
                }
        }
    }

    // Opens a file through the program's file dialog as a person does: Ctrl+O, the path typed
    // into the dialog's location entry ("/" opens it), Return. beforeReturn runs just before
    // Return goes in, at *returned. The main window once its title names the file and the dialog
    // is gone; 0 on failure.
    Window OpenThroughDialog(pid_t pid, Window main, const fs::path& file,
                             Clock::time_point* returned,
                             const std::function<void()>& beforeReturn = {}) {
        Focus(main);
        const std::string mainTitle = Title(main);
        auto asked = Clock::now();
        Key(XK_o, true);
        Window dialog = WaitFor(pid, [&] {
            return FindTop(pid, [&](const std::string& t) { return t != mainTitle; });
        });
        Clock::time_point last;
        if (!dialog || !WaitQuiet(asked, 300, 30000, &last))
            return 0;
        Focus(dialog);
        auto typed = Clock::now();
        Type("/");
        WaitQuiet(typed, 300, 30000, &last); // the entry takes the keys once it is shown
        typed = Clock::now();
        Type(file.string().substr(1));
        WaitQuiet(typed, 300, 30000, &last); // the dialog's completion settles
        const std::string name = file.filename().string();
        if (beforeReturn)
            beforeReturn();
        *returned = Clock::now();
        Key(XK_Return);
        return WaitFor(
            pid,
            [&] {
                if (Viewable(dialog))
                    return Window(0);
                return FindTop(
                    pid, [&](const std::string& t) { return t.find(name) != std::string::npos; });
            },
            120000);
    }

    // Ends the program as a person does, with its window's close button, so that it keeps what
    // it keeps at the end (its window's placement); stopped when it has not ended 10 s later.
    void CloseProgram(pid_t pid, Window window) {
        if (pid <= 0)
            return;
        if (window)
            Close(window);
        auto giveUp = Clock::now() + std::chrono::seconds(10);
        while (waitpid(pid, nullptr, WNOHANG) == 0) {
            if (Clock::now() > giveUp)
                return Stop(pid);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Asks the window to close, as its title bar's close button does.
    void Close(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XFlush(m_display);
    }

    // Clicks at a point given in pixels of the window's inside; the time of the release.
    Clock::time_point ClickAt(Window window, int x, int y) {
        PointAt(window, x, y);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
        return Clock::now();
    }

    // Double-clicks at a point given in pixels of the window's inside; the time of the second
    // release.
    Clock::time_point DoubleClickAt(Window window, int x, int y) {
        PointAt(window, x, y);
        for (int i = 0; i < 2; i++) {
            XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
            XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        }
        XSync(m_display, False);
        return Clock::now();
    }

private:
    // Moves the pointer to a point given in pixels of the window's inside.
    void PointAt(Window window, int x, int y) {
        Window child;
        int rx = 0, ry = 0;
        XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), x, y, &rx, &ry,
                              &child);
        XTestFakeMotionEvent(m_display, -1, rx, ry, CurrentTime);
    }

    // Gives the character (a Unicode code point) an empty key of its own.
    void MapSpareKey(unsigned long code) {
        int low = 0, high = 0, per = 0;
        XDisplayKeycodes(m_display, &low, &high);
        KeySym* map = XGetKeyboardMapping(m_display, low, high - low + 1, &per);
        KeyCode spare = 0;
        for (int key = high; key >= low && !spare; key--) {
            bool empty = true;
            for (int j = 0; j < per; j++)
                empty = empty && map[(key - low) * per + j] == NoSymbol;
            if (empty)
                spare = static_cast<KeyCode>(key);
        }
        XFree(map);
        if (!spare)
            return;
        KeySym symbols[2] = {0x1000000 + code, 0x1000000 + code};
        XChangeKeyboardMapping(m_display, spare, 2, symbols, 1);
        XSync(m_display, False);
        m_spareKeys.emplace_back(code, spare);
    }

    void ReleaseSpareKeys() {
        KeySym none[2] = {NoSymbol, NoSymbol};
        for (const auto& entry : m_spareKeys)
            XChangeKeyboardMapping(m_display, entry.second, 2, none, 1);
        XSync(m_display, False);
        m_spareKeys.clear();
    }

    std::vector<Window> ListProperty(Atom property) {
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<Window> windows;
        if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), property, 0, 4096, False,
                               XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            data && format == 32)
            for (unsigned long i = 0; i < count; i++)
                windows.push_back(reinterpret_cast<unsigned long*>(data)[i]);
        if (data)
            XFree(data);
        return windows;
    }

    // The programs' top-level windows, oldest first: the window manager's list, or the root's
    // children where none runs.
    std::vector<Window> TopWindows() {
        if (m_windowManager > 0)
            return ListProperty(m_clients);
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        std::vector<Window> windows;
        if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
            windows.assign(children, children + count);
        if (children)
            XFree(children);
        return windows;
    }

    pid_t WindowPid(Window window) {
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        pid_t pid = 0;
        if (XGetWindowProperty(m_display, window, m_pid, 0, 1, False, XA_CARDINAL, &type, &format,
                               &count, &after, &data) == Success &&
            data && count == 1 && format == 32)
            pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return pid;
    }

    Display* m_display = nullptr;
    int m_damageEvent = 0;
    XID m_damage = 0;
    Atom m_pid = 0, m_name = 0, m_utf8 = 0, m_wmCheck = 0, m_clients = 0, m_active = 0;
    pid_t m_windowManager = -1;
    std::vector<Redraw> m_log;
    std::vector<std::pair<unsigned long, KeyCode>> m_spareKeys; // characters given keys by Type
};

// With QUOBIN_BENCH_STRACE set to a folder, the system calls of every thread of a program go to a
// numbered file there instead.
// With QUOBIN_BENCH_GDB set to a gdb command file, gdb runs it attached to the program (breakpoints
// whose commands log and continue; it is given 8 s to attach).
// With QUOBIN_BENCH_PERF set to a folder, the window thread of a program (its first thread) is
// sampled with perf for the life of this object, into numbered files there.
class Profile {
public:
    explicit Profile(pid_t pid) {
        static int n = 0;
        std::vector<std::string> env;
        for (char** e = environ; *e; e++)
            env.push_back(*e);
        if (const char* dir = std::getenv("QUOBIN_BENCH_STRACE")) {
            m_perf = Spawn({"/usr/bin/strace", "-f", "-tt", "-p", std::to_string(pid), "-o",
                            std::string(dir) + "/" + std::to_string(n++) + ".txt"},
                           env);
            std::this_thread::sleep_for(std::chrono::milliseconds(500)); // attached
            return;
        }
        if (const char* gdb = std::getenv("QUOBIN_BENCH_GDB")) {
            m_perf =
                Spawn({"/usr/bin/gdb", "-q", "-batch", "-p", std::to_string(pid), "-x", gdb}, env);
            std::this_thread::sleep_for(std::chrono::milliseconds(8000)); // attached
            return;
        }
        const char* dir = std::getenv("QUOBIN_BENCH_PERF");
        if (!dir)
            return;
        m_perf = Spawn({"/usr/bin/perf", "record", "-q", "--call-graph", "dwarf,32768", "-F",
                        "2000", "-t", std::to_string(pid), "-o",
                        std::string(dir) + "/" + std::to_string(n++) + ".data"},
                       env);
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // attached
    }
    ~Profile() {
        if (m_perf <= 0)
            return;
        kill(m_perf, SIGINT);
        waitpid(m_perf, nullptr, 0);
    }

private:
    pid_t m_perf = -1;
};

// --- Geany, the peer --------------------------------------------------------------------------

inline const char* kGeany = "/usr/bin/geany";

// Geany's own profile below the home: no session to restore, no window placement kept, GBK for
// files that are not Unicode.
inline fs::path PrepareGeanyProfile(const Home& home) {
    fs::path profile = home.root / "geany";
    fs::create_directories(profile);
    std::ofstream(profile / "geany.conf") << "[geany]\n"
                                             "pref_main_load_session=false\n"
                                             "pref_main_save_winpos=false\n"
                                             "pref_main_confirm_exit=false\n"
                                             "pref_editor_default_open_encoding=GBK\n";
    return profile;
}

inline std::vector<std::string> GeanyCommand(const fs::path& profile) {
    return {kGeany, "--new-instance", "--no-session", "-c", profile.string()};
}

} // namespace xuser
