// Start-up to the first shown main window: the IDE against Geany, started in turn on the same
// display. A program counts as shown once a top-level window carrying its process id is viewable.
// Each program gets a home, configuration and runtime folder of its own that is kept between its
// runs, so every measured start is a second start (the first one, unmeasured, fills caches).
//
// Counters: ms (median of the runs), ratio (the IDE's median over Geany's, in the Geany row).

#include <benchmark/benchmark.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Program {
    const char* name;
    std::vector<std::string> argv; // {} when the program is missing
    fs::path home;
};

bool WindowOfPidShown(Display* display, Window window, Atom pidAtom, pid_t pid) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool match = false;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data && count == 1 && format == 32)
        match = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
    if (data)
        XFree(data);
    if (!match)
        return false;
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) &&
           attributes.map_state == IsViewable && attributes.width > 200;
}

bool Shown(Display* display, Atom pidAtom, pid_t pid) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    bool shown = false;
    for (unsigned int i = 0; i < count && !shown; i++)
        shown = WindowOfPidShown(display, children[i], pidAtom, pid);
    if (children)
        XFree(children);
    return shown;
}

std::vector<char*> Environment(const fs::path& home, std::vector<std::string>& storage) {
    storage.clear();
    for (char** e = environ; *e; e++) {
        std::string entry = *e;
        if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
            entry.rfind("XDG_RUNTIME_DIR=", 0) == 0 || entry.rfind("XDG_CACHE_HOME=", 0) == 0)
            continue;
        storage.push_back(entry);
    }
    storage.push_back("HOME=" + home.string());
    storage.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    storage.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
    storage.push_back("XDG_RUNTIME_DIR=" + (home / "run").string());
    storage.push_back("QUOBIN_UPDATE_URL=off");
    std::vector<char*> env;
    for (auto& s : storage)
        env.push_back(s.data());
    env.push_back(nullptr);
    return env;
}

// Milliseconds from spawn to a shown window; negative when it never showed.
double StartOnce(Display* display, Atom pidAtom, const Program& program) {
    std::vector<std::string> storage;
    std::vector<char*> env = Environment(program.home, storage);
    std::vector<std::string> args = program.argv;
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    auto start = Clock::now();
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), env.data()) != 0)
        return -1;
    double ms = -1;
    auto deadline = start + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        if (Shown(display, pidAtom, pid)) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(pid, SIGTERM);
    auto killBy = Clock::now() + std::chrono::seconds(5);
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (Clock::now() > killBy) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return ms;
}

fs::path MakeHome(const char* name) {
    fs::path home = fs::temp_directory_path() /
                    ("quobin_startup_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(home);
    for (const char* sub : {"config", "cache", "run"})
        fs::create_directories(home / sub);
    fs::permissions(home / "run", fs::perms::owner_all);
    return home;
}

// Windows come and go while the tree is read; a vanished one is not an error here.
int IgnoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

void BM_StartupSideBySide(benchmark::State& state) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        state.SkipWithError("no X display");
        return;
    }
    XSetErrorHandler(IgnoreXErrors);
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    std::string geany = fs::exists("/usr/bin/geany") ? "/usr/bin/geany" : "";
    Program ide{"quobin", {std::string(QUOBIN_PROGRAM_DIR) + "/quobin"}, MakeHome("quobin")};
    Program peer{"geany", {}, MakeHome("geany")};
    if (geany.empty()) {
        state.SkipWithError("geany is not installed");
        XCloseDisplay(display);
        return;
    }
    peer.argv = {geany, "--new-instance", "-c", (peer.home / "geany").string()};
    // The first start of each writes its profile and warms the caches.
    StartOnce(display, pidAtom, ide);
    StartOnce(display, pidAtom, peer);
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        ours.push_back(StartOnce(display, pidAtom, ide));
        theirs.push_back(StartOnce(display, pidAtom, peer));
    }
    XCloseDisplay(display);
    if (std::count(ours.begin(), ours.end(), -1.0) || std::count(theirs.begin(), theirs.end(), -1.0)) {
        state.SkipWithError("a program never showed its window");
        return;
    }
    state.counters["quobin_ms"] = Median(ours);
    state.counters["geany_ms"] = Median(theirs);
    state.counters["ratio"] = Median(ours) / Median(theirs);
    fs::remove_all(ide.home);
    fs::remove_all(peer.home);
}

} // namespace

BENCHMARK(BM_StartupSideBySide)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
