// A script printing a million lines on the stand-in device, as a person waits for it: the
// stand-in agent as an adb device and Debian's adb inside a network namespace of the benchmark's
// own (run it through scripts/in-private-net; anywhere else it skips), three readers of the same
// agent and the same script, alternating run by run:
//   quobin  the real IDE window, connected through its device search (clicked from outside),
//           timed from the click on 运行 until the last redraw before the screen stays quiet;
//   bare    this program reading the same agent through the same adb road without any window,
//           from the start of the run (the script packed and sent) until the script's end: the
//           ceiling;
//   geany   Geany 1.38's compiler pane fed the same lines (its build command is this program in
//           its printing mode), timed from F8 like the IDE.
// A last IDE run opens the File menu through the keyboard every 250 ms during the flood and
// times each menu from the key until the menu is drawn.
//
// Counters: *_lines_per_s (medians) with *_spread, quobin_over_bare and quobin_over_geany with
// their spreads (of the round-by-round ratios), menu_median_ms and menu_worst_ms, load.
// QUOBIN_BENCH_LINES sets fewer lines, QUOBIN_BENCH_ROUNDS fewer rounds, QUOBIN_BENCH_TRACE a
// folder for pictures of each step.

#include "bench/x_user.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

#include "base/gbk.h"
#include "base/ilog.h"
#include "device/core/adb_mgr.h"
#include "device/core/dev_client.h"
#include "project/core/packer.h"
#include "project/core/project_create.h"
#include "project/core/recent_projects.h"
#include "tests/support/private_network.h"

namespace {

using namespace xuser;

int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text ? std::atoi(text) : fallback;
}

const int kLines = EnvInt("QUOBIN_BENCH_LINES", 1000000);
const int kRounds = EnvInt("QUOBIN_BENCH_ROUNDS", 7);
// Geany takes minutes for a million lines; QUOBIN_BENCH_PEER_ROUNDS runs it in fewer rounds.
const int kPeerRounds = EnvInt("QUOBIN_BENCH_PEER_ROUNDS", kRounds);
constexpr int kQuietMs = 1500;
constexpr int kMenuProbeMs = 6000;
const std::string kAdb = "/usr/bin/adb";

// --- the bare reader --------------------------------------------------------------------------

void Say(const char* what) {
    std::fprintf(stderr, "device_log_e2e_bench: %s\n", what);
}

// What the packer reports goes to standard error.
class ErrorLog : public ILog {
public:
    void Log(int, const char* file, const char* text) override {
        std::fprintf(stderr, "device_log_e2e_bench: %s %s\n", file ? file : "", text ? text : "");
    }
};

// Counts (or prints) the device's log lines until the script's end.
class Reader : public CDevCallBack {
public:
    explicit Reader(bool print) : m_print(print) {}
    void Log(int, const char*, const char* text) override {
        ++lines;
        if (m_print) {
            std::fputs(text, stdout);
            std::fputc('\n', stdout);
        }
    }
    void OnScriptEnd() override {
        std::lock_guard<std::mutex> hold(m_lock);
        m_ended = true;
        m_changed.notify_all();
    }
    void OnDisconnect() override { OnScriptEnd(); }
    bool WaitEnd(int timeoutMs) {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                                  [&] { return m_ended; });
    }
    std::atomic<long> lines{0};

private:
    bool m_print;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_ended = false;
};

// The adb steps of a connect (forwards, the agent's start), then the run: packed, sent, read to
// its end. The milliseconds from packing to the end; negative on failure.
double ReadRun(const std::string& serial, const std::string& project, const fs::path& work,
               bool print, long* lines) {
    AdbOptions options;
    options.adbPath = kAdb;
    options.startWatcher = false;
    AdbMgr adb(options);
    if (!adb.Forward(serial, DEV_CMD_PORT, DEV_CMD_PORT) ||
        !adb.Forward(serial, DEV_EVENT_PORT, DEV_EVENT_PORT))
        return Say("adb did not forward the ports"), -1;
    adb.StartActivity(serial, kAgentActivity);
    DevClient client;
    Reader reader(print);
    bool connected = false;
    for (int attempt = 0; attempt < 50 && !connected; attempt++) {
        connected = client.Connect("127.0.0.1") == 1;
        if (!connected)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!connected)
        return Say("no connection to the device"), -1;
    client.SetListener(&reader);
    ErrorLog log;
    auto start = Clock::now();
    std::string packed;
    fs::create_directories(work);
    if (int code = PackProjectIn(work.string() + "/", &log, project, 0, &packed);
        code != 0 || packed.empty())
        return Say(("the project did not pack: error " + std::to_string(code)).c_str()), -1;
    std::string name = fs::path(packed).filename().string();
    if (client.SendFile(DEV_CMD_RUN_SCRIPT, name.c_str(), packed.c_str()) == 0)
        return Say("the run was not sent"), -1;
    bool ended = reader.WaitEnd(600000);
    client.DrainEvents();
    double ms = Ms(Clock::now() - start);
    client.ClearListener(&reader);
    if (print)
        std::fflush(stdout);
    *lines = reader.lines.load();
    return ended ? ms : -1;
}

// --- the device and the project ---------------------------------------------------------------

struct Setup {
    fs::path root, program;
    std::string project, script, serial;
    pid_t agent = -1;
};

bool MakeSetup(Setup* s) {
    s->root = "/tmp/quobin-devlog-" + std::to_string(getpid());
    fs::remove_all(s->root);
    s->program = s->root / "program";
    fs::create_directories(s->program / "adb");
    fs::create_symlink(kAdb, s->program / "adb" / "adb");
    fs::create_directories(s->root / "projects");
    if (!CreateProject((s->root / "projects").string(), "flood", &s->project))
        return false;
    s->script = (fs::path(s->project).parent_path() / "脚本" / "flood.lua").string();
    std::ofstream(s->script, std::ios::binary | std::ios::trunc)
        << "for i = 1, " << kLines
        << " do print(\"line \" .. i .. \" with some ordinary text\") end\n";
    if (!AddRecentProject((s->program / "hisproj.xml").string(), s->project))
        return false;
    fs::path portFile = s->root / "adbport";
    std::vector<std::string> env;
    for (char** e = environ; *e; e++)
        env.push_back(*e);
    s->agent = Spawn({std::string(QUOBIN_PROGRAM_DIR) + "/quobin-agent", "--adb-device", "--adb",
                      (s->program / "adb" / "adb").string(), "--board", "quobin-standin", "--quiet",
                      "--port-file", portFile.string(), "--log", (s->root / "agent.log").string()},
                     env);
    int port = 0;
    auto end = Clock::now() + std::chrono::seconds(30);
    while (!(std::ifstream(portFile) >> port) && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    s->serial = "127.0.0.1:" + std::to_string(port);
    return port > 0;
}

// --- the IDE, from outside --------------------------------------------------------------------

// Where things are inside the windows, in pixels, as the program lays them out on this display.
constexpr int kRunButtonX = 235, kRunButtonY = 11;     // 运行 on the toolbar, below the menus
constexpr int kStartSearchX = 50, kStartSearchY = 290; // the device search's 开始搜索
constexpr int kFirstRowX = 80, kFirstRowY = 42;        // its first listed device
constexpr int kConnectX = 240, kConnectY = 290;        // its 连接设备

class Ide {
public:
    Ide(Desk& desk, const Setup& setup, const fs::path& home) : m_desk(desk), m_setup(setup) {
        Home h{home, {"QUOBIN_UPDATE_URL=off", "QUOBIN_PROGRAM_DIR=" + setup.program.string()}};
        h.Make();
        desk.Clear();
        auto start = Clock::now();
        m_pid = Spawn({std::string(QUOBIN_PROGRAM_DIR) + "/quobin"}, h.Environment());
        m_main = desk.WaitFor(
            m_pid, [&] { return desk.FindTop(m_pid, [](const std::string&) { return true; }); });
        Clock::time_point last;
        m_ok = m_main && desk.WaitQuiet(start, 400, 30000, &last) && OpenScript() && Connect();
    }
    ~Ide() { Stop(m_pid); }
    bool Ok() const { return m_ok; }

    // Clicks 运行; the milliseconds until the last redraw before the screen stays quiet.
    double Run(bool probeMenus, std::vector<double>* menus) {
        m_desk.Focus(m_main);
        Clock::time_point last;
        m_desk.WaitQuiet(Clock::now(), 300, 10000, &last);
        Profile profile(m_pid);
        auto start = Clock::now();
        m_desk.ClickAt(m_main, kRunButtonX, kRunButtonY + MenuHeight());
        if (probeMenus)
            ProbeMenus(start, menus);
        bool quiet = m_desk.WaitQuiet(start, kQuietMs, 600000, &last);
        Trace("ran");
        return quiet ? Ms(last - start) : -1;
    }

private:
    int MenuHeight() { return 26; }

    bool OpenScript() {
        Clock::time_point returned, last;
        Window opened = m_desk.OpenThroughDialog(m_pid, m_main, m_setup.script, &returned);
        bool ok = opened && m_desk.WaitQuiet(returned, 400, 30000, &last);
        Trace(ok ? "script opened" : "script not opened");
        return ok;
    }

    // The device search: 设备(D) > 连接设备(C), 开始搜索, the stand-in's row, 连接设备, closed.
    bool Connect() {
        const std::string mainTitle = m_desk.Title(m_main);
        m_desk.Focus(m_main);
        m_desk.Key(XK_d, false, false, true);
        Clock::time_point last;
        m_desk.WaitQuiet(Clock::now(), 200, 5000, &last);
        m_desk.Key(XK_c);
        Window dialog = m_desk.WaitFor(m_pid, [&] {
            return m_desk.FindTop(
                m_pid, [&](const std::string& t) { return t.rfind("设备搜索", 0) == 0; });
        });
        if (!dialog)
            return Trace("no device search"), false;
        m_desk.WaitQuiet(Clock::now(), 300, 5000, &last);
        Trace("device search");
        m_desk.ClickAt(dialog, kStartSearchX, kStartSearchY);
        bool found = TitleSettles(dialog);
        m_desk.WaitQuiet(Clock::now(), 300, 5000, &last);
        Trace("searched");
        if (!found)
            return false;
        m_desk.ClickAt(dialog, kFirstRowX, kFirstRowY);
        m_desk.WaitQuiet(Clock::now(), 200, 5000, &last);
        m_desk.ClickAt(dialog, kConnectX, kConnectY);
        bool connected = TitleSettles(dialog);
        m_desk.WaitQuiet(Clock::now(), 300, 5000, &last);
        Trace("connected");
        m_desk.Close(dialog);
        return connected &&
               m_desk.WaitFor(m_pid, [&] { return m_desk.Viewable(dialog) ? 0 : m_main; });
    }

    // Searching and connecting, the dialog's title counts dots (the bare title among them, a
    // step at a time); done, it keeps the bare title.
    bool TitleSettles(Window dialog) {
        auto start = Clock::now(), bare = start;
        while (Ms(Clock::now() - start) < 60000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (m_desk.Title(dialog) != "设备搜索")
                bare = Clock::now();
            else if (Ms(Clock::now() - bare) > 1200)
                return true;
        }
        return false;
    }

    // For the first seconds of the flood, every 250 ms: Alt+F, the time until the menu is drawn,
    // Escape.
    void ProbeMenus(Clock::time_point start, std::vector<double>* menus) {
        Display* display = m_desk.GetDisplay();
        while (Ms(Clock::now() - start) < kMenuProbeMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            std::set<Window> before = Mapped(display);
            auto pressed = Clock::now();
            m_desk.Key(XK_f, false, false, true);
            Window menu = 0;
            XWindowAttributes where{};
            while (!menu && Ms(Clock::now() - pressed) < 5000) {
                for (Window w : Mapped(display))
                    if (!before.count(w) && XGetWindowAttributes(display, w, &where) &&
                        where.override_redirect)
                        menu = w;
                if (!menu)
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            double ms = -1;
            while (menu && ms < 0 && Ms(Clock::now() - pressed) < 5000) {
                m_desk.Drain(1);
                for (const Redraw& d : m_desk.Log())
                    if (d.at > pressed && d.x >= where.x && d.y >= where.y &&
                        d.x + d.width <= where.x + where.width &&
                        d.y + d.height <= where.y + where.height && Desk::Visible(d)) {
                        ms = Ms(d.at - pressed);
                        break;
                    }
            }
            menus->push_back(ms);
            m_desk.Key(XK_Escape);
        }
    }

    static std::set<Window> Mapped(Display* display) {
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        std::set<Window> windows;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
            for (unsigned int i = 0; i < count; i++) {
                XWindowAttributes a;
                if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable)
                    windows.insert(children[i]);
            }
        if (children)
            XFree(children);
        return windows;
    }

    Desk& m_desk;
    const Setup& m_setup;
    pid_t m_pid = -1;
    Window m_main = 0;
    bool m_ok = false;
};

// --- Geany's compiler pane, from outside ------------------------------------------------------

class Geany {
public:
    Geany(Desk& desk, const Setup& setup, const fs::path& home, const std::string& self)
        : m_desk(desk) {
        Home h{home, {}};
        h.Make();
        fs::path profile = PrepareGeanyProfile(h);
        fs::create_directories(profile / "filedefs");
        std::ofstream(profile / "filedefs" / "filetypes.lua")
            << "[build-menu]\nFT_00_LB=Compile\nFT_00_CM=" << self << " --print-device-lines "
            << setup.serial << " " << setup.project << " " << (setup.root / "geany-dbg").string()
            << "\nFT_00_WD=\n";
        std::vector<std::string> argv = GeanyCommand(profile);
        argv.push_back(setup.script);
        desk.Clear();
        auto start = Clock::now();
        m_pid = Spawn(argv, h.Environment());
        m_main = desk.WaitFor(m_pid, [&] {
            return desk.FindTop(m_pid, [](const std::string& t) {
                return t.find("flood.lua") != std::string::npos;
            });
        });
        Clock::time_point last;
        m_ok = m_main && desk.WaitQuiet(start, 400, 30000, &last);
    }
    ~Geany() { Stop(m_pid); }
    bool Ok() const { return m_ok; }

    double Run() {
        m_desk.Focus(m_main);
        Clock::time_point last;
        m_desk.WaitQuiet(Clock::now(), 300, 10000, &last);
        auto start = Clock::now();
        m_desk.Key(XK_F8);
        bool quiet = m_desk.WaitQuiet(start, kQuietMs, 600000, &last);
        Trace("geany ran");
        return quiet ? Ms(last - start) : -1;
    }

private:
    Desk& m_desk;
    pid_t m_pid = -1;
    Window m_main = 0;
    bool m_ok = false;
};

std::string& SelfPath() {
    static std::string path;
    return path;
}

void BM_DeviceLogEndToEnd(benchmark::State& state) {
    if (!testing_support::InPrivateNetwork()) {
        state.SkipWithError("runs only in a network namespace of its own (scripts/in-private-net)");
        return;
    }
    Desk desk;
    if (!desk.Ok() || !fs::exists(kGeany) || !fs::exists(kAdb)) {
        state.SkipWithError(
            "needs an X display with the damage and test extensions, geany and adb");
        return;
    }
    desk.StartWindowManager();
    Setup setup;
    if (!MakeSetup(&setup)) {
        Stop(setup.agent);
        state.SkipWithError("the stand-in device did not start");
        return;
    }
    const double load = LoadAverage();
    std::vector<double> rate[3], overBare, overGeany, menus;
    auto perSecond = [](double ms) { return ms > 0 ? kLines * 1000.0 / ms : -1; };
    for (auto _ : state) {
        for (int round = 0; round < kRounds; round++) {
            double r[3] = {-1, -1, -1};
            for (int k = 0; k < 3; k++) {
                int side = (round + k) % 3; // the order turns round by round
                if (side == 0) {
                    Ide ide(desk, setup, setup.root / "ide");
                    r[0] = ide.Ok() ? perSecond(ide.Run(false, nullptr)) : -1;
                } else if (side == 1) {
                    long lines = 0;
                    double ms = ReadRun(setup.serial, setup.project, setup.root / "bare-dbg", false,
                                        &lines);
                    r[1] = lines >= kLines ? perSecond(ms) : -1; // and the end's own line
                } else if (round < kPeerRounds) {
                    Geany geany(desk, setup, setup.root / "geany", SelfPath());
                    r[2] = geany.Ok() ? perSecond(geany.Run()) : -1;
                }
            }
            for (int k = 0; k < 3; k++)
                if (k < 2 || round < kPeerRounds)
                    rate[k].push_back(r[k]);
            overBare.push_back(r[0] / r[1]);
            if (round < kPeerRounds)
                overGeany.push_back(r[0] / r[2]);
        }
        Ide ide(desk, setup, setup.root / "ide");
        if (ide.Ok())
            ide.Run(true, &menus);
    }
    Stop(setup.agent);
    fs::remove_all(setup.root);
    if (!AllValid(rate[0]) || !AllValid(rate[1]) || (kPeerRounds > 0 && !AllValid(rate[2])) ||
        !AllValid(menus)) {
        for (int k = 0; k < 3; k++)
            for (double r : rate[k])
                std::fprintf(stderr, "device_log_e2e_bench: side %d: %.0f lines/s\n", k, r);
        for (double m : menus)
            std::fprintf(stderr, "device_log_e2e_bench: menu %.1f ms\n", m);
        state.SkipWithError("a run failed or a menu never showed");
        return;
    }
    const char* names[3] = {"quobin", "bare", "geany"};
    for (int k = 0; k < 3; k++) {
        state.counters[std::string(names[k]) + "_lines_per_s"] = Median(rate[k]);
        state.counters[std::string(names[k]) + "_spread"] = Spread(rate[k]);
    }
    state.counters["quobin_over_bare"] = Median(overBare);
    state.counters["quobin_over_bare_spread"] = Spread(overBare);
    state.counters["quobin_over_geany"] = Median(overGeany);
    state.counters["quobin_over_geany_spread"] = Spread(overGeany);
    state.counters["menu_median_ms"] = Median(menus);
    state.counters["menu_worst_ms"] = Quantile(menus, 1.0);
    state.counters["menus"] = static_cast<double>(menus.size());
    state.counters["rounds"] = kRounds;
    state.counters["geany_rounds"] = std::min(kRounds, kPeerRounds);
    state.counters["load"] = load;
}

} // namespace

BENCHMARK(BM_DeviceLogEndToEnd)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    SelfPath() = fs::canonical("/proc/self/exe").string();
    // Geany's build command: print the device's lines of one run to standard output.
    if (argc == 5 && std::string(argv[1]) == "--print-device-lines") {
        long lines = 0;
        return ReadRun(argv[2], argv[3], argv[4], true, &lines) < 0 ? 1 : 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
