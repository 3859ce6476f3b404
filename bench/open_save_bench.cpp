// Opening, saving and typing as a person waits for them, the IDE against Geany 1.38, each program
// driven and timed alike from outside on the same X display, alternating run by run: keys go in
// through the X test extension, and the X server's record of every redraw tells when the screen
// last changed.
//
// Open: Ctrl+O, the path typed into the file dialog, then timed from Return until a key typed
// into the opened document is drawn and the screen stays quiet (the document is editable).
// Save: after that, from Ctrl+S until the file on disk holds the edited text.
// Typing: keys typed one at a time into an opened 3 KB script, each timed from the key until its
// first redraw.
// First Ctrl+End: a script of 100,000 lines opened (and left to settle as a person reads its top),
// then timed from Ctrl+End until the screen is quiet with its end shown.
//
// Every run starts the program afresh (its start is not timed) with a home of its own that is
// kept between runs. Counters: quobin_ms, geany_ms (medians), *_spread (the quartiles' distance
// over the median), ratio with ratio_spread (of the round-by-round ratios), load; for typing the
// medians and 99th percentiles of both. Run under a display of its own (xvfb-run).

#include "bench/x_user.h"

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <memory>

#include "bench/gbk_script.h"
#include "project/core/project_create.h"
#include "project/core/project_file.h"
#include "project/core/recent_projects.h"

namespace {

using namespace xuser;

// Rounds of each benchmark (QUOBIN_BENCH_ROUNDS for fewer while profiling).
const int kRounds =
    std::getenv("QUOBIN_BENCH_ROUNDS") ? std::atoi(std::getenv("QUOBIN_BENCH_ROUNDS")) : 7;
constexpr int kQuietMs = 400;
constexpr int kTypedKeys = 100;

using bench_files::GbkScript;
using bench_files::GbkScriptLines;

struct Program {
    const char* name;
    Home home;
    std::vector<std::string> argv;
};

struct Setup {
    fs::path root;
    Program ide, peer;
};

Setup MakeSetup() {
    Setup s;
    // Lower-case letters and digits only: the path is typed key by key.
    s.root = "/tmp/quobin-open-bench-" + std::to_string(getpid());
    fs::remove_all(s.root);
    fs::create_directories(s.root / "program");
    s.ide = {"quobin",
             {s.root / "ide",
              {"QUOBIN_UPDATE_URL=off", "QUOBIN_PROGRAM_DIR=" + (s.root / "program").string()}},
             {std::string(QUOBIN_PROGRAM_DIR) + "/quobin"}};
    s.peer = {"geany", {s.root / "geany", {}}, {}};
    s.ide.home.Make();
    s.peer.home.Make();
    s.peer.argv = GeanyCommand(PrepareGeanyProfile(s.peer.home));
    return s;
}

off_t FileSize(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// A started program with its main window shown and quiet.
class Session {
public:
    Session(Desk& desk, const Program& program) : m_desk(desk) {
        desk.Clear();
        auto start = Clock::now();
        m_pid = Spawn(program.argv, program.home.Environment());
        if (m_pid < 0)
            return;
        m_main = desk.WaitFor(
            m_pid, [&] { return desk.FindTop(m_pid, [](const std::string&) { return true; }); });
        Clock::time_point last;
        if (m_main && desk.WaitQuiet(start, kQuietMs, 30000, &last))
            m_ok = true;
        else
            Trace(std::string(program.name) + " did not start");
    }
    ~Session() { Stop(m_pid); }
    bool Ok() const { return m_ok; }
    Window Main() const { return m_main; }

    // Double-clicks at the point of the main window (in its pixels) that shows the file; the
    // milliseconds from the second release until the window names the file and the screen stays
    // quiet; negative on failure.
    double DoubleClickOpen(int x, int y, const fs::path& file) {
        m_desk.Focus(m_main);
        Clock::time_point last;
        m_desk.WaitQuiet(Clock::now(), 300, 10000, &last);
        std::unique_ptr<Profile> profile = std::make_unique<Profile>(m_pid);
        const std::string name = file.filename().string();
        auto start = m_desk.DoubleClickAt(m_main, x, y);
        Window named = m_desk.WaitFor(m_pid, [&] {
            return m_desk.Title(m_main).find(name) != std::string::npos ? m_main : Window(0);
        });
        if (!named || !m_desk.WaitQuiet(start, kQuietMs, 30000, &last))
            return Trace("not opened by a double-click"), -1;
        TraceRedraws(start, false);
        Trace("opened by a double-click");
        return Ms(last - start);
    }

    // The program's file dialog showing the file's folder: Ctrl+O, the folder typed into the
    // dialog's location entry and entered. None on failure.
    Window ChooserInFolder(const fs::path& file) {
        m_desk.Focus(m_main);
        const std::string mainTitle = m_desk.Title(m_main);
        Clock::time_point last;
        auto asked = Clock::now();
        m_desk.Key(XK_o, true);
        Window dialog = m_desk.WaitFor(m_pid, [&] {
            return m_desk.FindTop(m_pid, [&](const std::string& t) { return t != mainTitle; });
        });
        if (!dialog || !m_desk.WaitQuiet(asked, 300, 30000, &last))
            return Trace("no file dialog"), Window(0);
        m_desk.Focus(dialog);
        auto typed = Clock::now();
        m_desk.Type("/");
        m_desk.WaitQuiet(typed, 300, 30000, &last); // the entry takes the keys once it is shown
        typed = Clock::now();
        m_desk.Type(file.parent_path().string().substr(1) + "/");
        m_desk.WaitQuiet(typed, 300, 30000, &last); // the dialog's completion settles
        typed = Clock::now();
        m_desk.Key(XK_Delete); // the file name the dialog offers, selected
        m_desk.Key(XK_Return); // into the folder
        m_desk.WaitQuiet(typed, 500, 30000, &last);
        Trace("folder shown");
        return dialog;
    }

    // The milliseconds from the start until the dialog is gone, the window names the file and
    // the screen stays quiet; negative on failure.
    double OpenedFromChooser(Window dialog, const fs::path& file, Clock::time_point start) {
        const std::string name = file.filename().string();
        Clock::time_point last;
        Window named = m_desk.WaitFor(m_pid, [&] {
            return !m_desk.Viewable(dialog) && m_desk.Title(m_main).find(name) != std::string::npos
                       ? m_main
                       : Window(0);
        });
        if (!named || !m_desk.WaitQuiet(start, kQuietMs, 30000, &last))
            return Trace("not opened from the dialog"), -1;
        TraceRedraws(start, false);
        Trace("opened from the dialog");
        return Ms(last - start);
    }

    // Opens the file by a double-click at the point (in pixels of the dialog) where its folder's
    // only file shows in the program's file dialog, timed from the second release.
    double ChooserDoubleClickOpen(const fs::path& file, int x, int y) {
        Window dialog = ChooserInFolder(file);
        if (!dialog)
            return -1;
        std::unique_ptr<Profile> profile = std::make_unique<Profile>(m_pid);
        return OpenedFromChooser(dialog, file, m_desk.DoubleClickAt(dialog, x, y));
    }

    // Opens the file by clicking it (at a point in pixels of the dialog) in the program's file
    // dialog and then the dialog's Open button, at a point given from the dialog's lower right
    // corner; timed from the button's release.
    double ChooserButtonOpen(const fs::path& file, int x, int y, int fromRight, int fromBottom) {
        Window dialog = ChooserInFolder(file);
        if (!dialog)
            return -1;
        Clock::time_point last;
        m_desk.WaitQuiet(m_desk.ClickAt(dialog, x, y), 300, 10000, &last);
        Trace("file chosen");
        XWindowAttributes inside;
        if (!XGetWindowAttributes(m_desk.GetDisplay(), dialog, &inside))
            return -1;
        std::unique_ptr<Profile> profile = std::make_unique<Profile>(m_pid);
        auto start = m_desk.ClickAt(dialog, inside.width - fromRight, inside.height - fromBottom);
        return OpenedFromChooser(dialog, file, start);
    }

    // Clicks at the point of the main window (in its pixels); the milliseconds from the click
    // until the screen is quiet again, negative when nothing was drawn.
    double ClickToQuiet(int x, int y) {
        Clock::time_point first, last;
        m_desk.WaitQuiet(Clock::now(), 200, 10000, &last);
        std::unique_ptr<Profile> profile = std::make_unique<Profile>(m_pid);
        auto start = Clock::now();
        m_desk.ClickAt(m_main, x, y);
        if (!m_desk.WaitRedraw(start, 10000, &first) ||
            !m_desk.WaitQuiet(start, kQuietMs, 30000, &last))
            return Trace("nothing drawn after the click"), -1;
        TraceRedraws(start, true);
        return Ms(last - start);
    }

    // Opens the IDE's project in its explorer down to its scripts: the project's row selected,
    // opened, its first group opened, by keys.
    void ExpandExplorer() {
        Clock::time_point last;
        auto start = Clock::now();
        m_desk.ClickAt(m_main, 70, 92);
        m_desk.WaitQuiet(start, 200, 10000, &last);
        start = Clock::now();
        m_desk.Key(XK_Right);
        m_desk.WaitQuiet(start, 200, 10000, &last);
        start = Clock::now();
        m_desk.ClickAt(m_main, 32, 113); // the scripts' expander
        m_desk.WaitQuiet(start, 200, 10000, &last);
    }

    // Opens the file through the program's file dialog and types a key into it; the milliseconds
    // from Return until the document is drawn and the screen stays quiet, plus those from the key
    // (typed once the screen was quiet) until it is drawn; negative on failure.
    double Open(const fs::path& file) {
        Clock::time_point start, last;
        std::unique_ptr<Profile> profile;
        Window opened = m_desk.OpenThroughDialog(m_pid, m_main, file, &start, [&] {
            Trace("typed");
            profile = std::make_unique<Profile>(m_pid);
        });
        if (!opened || !m_desk.WaitQuiet(start, kQuietMs, 120000, &last))
            return Trace("not opened"), -1;
        double shown = Ms(last - start);
        m_window = opened;
        double key = KeyToQuiet(XK_x);
        Trace("opened");
        return key < 0 ? -1 : shown + key;
    }

    // Clicks into the document (the keyboard is not always back in it when a dialog closes),
    // then types the key; the milliseconds from the key until the screen is quiet again.
    double KeyToQuiet(KeySym key) {
        auto clicked = Clock::now();
        Clock::time_point first, last;
        m_desk.Click(m_window, 0.5, 0.5);
        m_desk.WaitQuiet(clicked, 200, 10000, &last);
        auto start = Clock::now();
        m_desk.Key(key);
        if (!m_desk.WaitRedraw(start, 10000, &first) || !m_desk.WaitQuiet(first, 100, 10000, &last))
            return -1;
        return Ms(last - start);
    }

    // The milliseconds from the key (with Control when asked) until the screen is quiet again.
    double Press(KeySym key, bool control) {
        auto start = Clock::now();
        m_desk.Key(key, control);
        Clock::time_point first, last;
        if (!m_desk.WaitRedraw(start, 10000, &first))
            return Trace("no redraw after the key"), -1;
        // Quiet counted from the key, so that a single redraw is the last one.
        if (!m_desk.WaitQuiet(start, kQuietMs, 30000, &last))
            return Trace("the screen did not settle after the key"), -1;
        return Ms(last - start);
    }

    // Saves the edited document; the milliseconds from Ctrl+S until the file holds `size` bytes.
    double Save(const fs::path& file, off_t size) {
        auto start = Clock::now();
        m_desk.Key(XK_s, true);
        while (Ms(Clock::now() - start) < 60000) {
            if (FileSize(file) == size)
                return Ms(Clock::now() - start);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return -1;
    }

    // Types `count` keys one at a time; the milliseconds from each to its first redraw.
    std::vector<double> Type(int count) {
        std::vector<double> latencies;
        for (int i = 0; i < count; i++) {
            // Digits and blanks: no word long enough for either program to offer completions.
            KeySym key = i % 2 ? XK_space : XK_0 + i % 10;
            auto start = Clock::now();
            m_desk.Key(key);
            Clock::time_point first, last;
            if (!m_desk.WaitRedraw(start, 2000, &first))
                return {};
            latencies.push_back(Ms(first - start));
            m_desk.WaitQuiet(first, 30, 2000, &last);
            if (std::getenv("QUOBIN_BENCH_TRACE"))
                std::fprintf(stderr, "key %d: %.1f ms\n", i, latencies.back());
            if (std::getenv("QUOBIN_BENCH_TRACE") && i < 4)
                for (const Redraw& d : m_desk.Log())
                    if (d.at >= start)
                        std::fprintf(stderr, "key %d: +%.1f ms %d,%d %dx%d\n", i, Ms(d.at - start),
                                     d.x, d.y, d.width, d.height);
        }
        return latencies;
    }

private:
    // With QUOBIN_BENCH_TRACE set, the redraws since `start` on standard error (only those on
    // screen when `visibleOnly`).
    void TraceRedraws(Clock::time_point start, bool visibleOnly) {
        if (!std::getenv("QUOBIN_BENCH_TRACE"))
            return;
        for (const Redraw& d : m_desk.Log())
            if (d.at >= start && (!visibleOnly || Desk::Visible(d)))
                std::fprintf(stderr, "+%.1f ms %d,%d %dx%d\n", Ms(d.at - start), d.x, d.y, d.width,
                             d.height);
    }

    Desk& m_desk;
    pid_t m_pid = -1;
    Window m_main = 0, m_window = 0;
    bool m_ok = false;
};

void Report(benchmark::State& state, const std::vector<double>& ide,
            const std::vector<double>& peer, const std::vector<double>& ratios, double load,
            const std::string& prefix = "") {
    state.counters[prefix + "quobin_ms"] = Median(ide);
    state.counters[prefix + "geany_ms"] = Median(peer);
    state.counters[prefix + "quobin_spread"] = Spread(ide);
    state.counters[prefix + "geany_spread"] = Spread(peer);
    state.counters[prefix + "ratio"] = Median(ide) / Median(peer);
    state.counters[prefix + "ratio_spread"] = Spread(ratios);
    state.counters["load"] = load;
}

// A display to drive, with a window manager, and Geany; else the benchmark is skipped.
bool Ready(Desk& desk, benchmark::State& state) {
    if (!desk.Ok() || !fs::exists(kGeany)) {
        state.SkipWithError("needs an X display with the damage and test extensions, and geany");
        return false;
    }
    desk.StartWindowManager();
    return true;
}

// Open (and, with save, save) a file of `bytes` bytes in both programs, alternating.
void RunOpen(benchmark::State& state, size_t bytes, bool save) {
    Desk desk;
    if (!Ready(desk, state))
        return;
    Setup setup = MakeSetup();
    const std::string text = GbkScript(bytes);
    const double load = LoadAverage();
    std::vector<double> open[2], saved[2], openRatios, saveRatios;
    auto once = [&](int side, bool timed) {
        const Program& program = side ? setup.peer : setup.ide;
        fs::path file =
            setup.root / (std::string(program.name) + "script" + std::to_string(bytes) + ".lua");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        Session session(desk, program);
        double openMs = session.Ok() ? session.Open(file) : -1;
        // Saved in every run: the file's new size shows the typed key reached the document.
        double saveMs = openMs >= 0 ? session.Save(file, static_cast<off_t>(text.size() + 1)) : -1;
        if (saveMs < 0)
            openMs = -1;
        if (timed) {
            open[side].push_back(openMs);
            saved[side].push_back(saveMs);
        }
    };
    once(0, false);
    once(1, false);
    for (auto _ : state) {
        for (int round = 0; round < kRounds; round++) {
            once(round % 2, true);
            once(1 - round % 2, true);
            openRatios.push_back(open[0].back() / open[1].back());
            saveRatios.push_back(saved[0].back() / saved[1].back());
        }
    }
    fs::remove_all(setup.root);
    if (!AllValid(open[0]) || !AllValid(open[1]) ||
        (save && (!AllValid(saved[0]) || !AllValid(saved[1])))) {
        state.SkipWithError("an open or a save failed");
        return;
    }
    Report(state, open[0], open[1], openRatios, load, save ? "open_" : "");
    if (save)
        Report(state, saved[0], saved[1], saveRatios, load, "save_");
}

void BM_OpenScript3Kb(benchmark::State& state) {
    RunOpen(state, 3 * 1024, false);
}

void BM_OpenAndSaveGbk10Mb(benchmark::State& state) {
    RunOpen(state, 10 * 1024 * 1024, true);
}

void BM_Typing(benchmark::State& state) {
    Desk desk;
    if (!Ready(desk, state))
        return;
    Setup setup = MakeSetup();
    const std::string text = GbkScript(3 * 1024);
    const double load = LoadAverage();
    std::vector<double> keys[2];
    for (auto _ : state) {
        for (int round = 0; round < kRounds; round++) {
            for (int side : {round % 2, 1 - round % 2}) {
                const Program& program = side ? setup.peer : setup.ide;
                fs::path file = setup.root / (std::string(program.name) + "typed.lua");
                std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
                Session session(desk, program);
                std::vector<double> latencies;
                if (session.Ok() && session.Open(file) >= 0)
                    latencies = session.Type(kTypedKeys / kRounds + 1);
                if (latencies.empty())
                    keys[side].push_back(-1);
                keys[side].insert(keys[side].end(), latencies.begin(), latencies.end());
            }
        }
    }
    fs::remove_all(setup.root);
    if (!AllValid(keys[0]) || !AllValid(keys[1])) {
        state.SkipWithError("a typed key was never drawn");
        return;
    }
    state.counters["quobin_median_ms"] = Median(keys[0]);
    state.counters["geany_median_ms"] = Median(keys[1]);
    state.counters["quobin_p99_ms"] = Quantile(keys[0], 0.99);
    state.counters["geany_p99_ms"] = Quantile(keys[1], 0.99);
    state.counters["median_ratio"] = Median(keys[0]) / Median(keys[1]);
    state.counters["keys"] = static_cast<double>(keys[0].size());
    state.counters["load"] = load;
}

void BM_FirstCtrlEnd100kLines(benchmark::State& state) {
    Desk desk;
    if (!Ready(desk, state))
        return;
    Setup setup = MakeSetup();
    const std::string text = GbkScriptLines(100000);
    const double load = LoadAverage();
    std::vector<double> ms[2], ratios;
    auto once = [&](int side) {
        const Program& program = side ? setup.peer : setup.ide;
        fs::path file = setup.root / (std::string(program.name) + "lines.lua");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        Session session(desk, program);
        double took = -1;
        if (session.Ok() && session.Open(file) >= 0) {
            took = session.Press(XK_End, true);
        }
        ms[side].push_back(took);
    };
    once(0);
    once(1);
    ms[0].clear();
    ms[1].clear();
    for (auto _ : state) {
        for (int round = 0; round < kRounds; round++) {
            once(round % 2);
            once(1 - round % 2);
            ratios.push_back(ms[0].back() / ms[1].back());
        }
    }
    fs::remove_all(setup.root);
    if (!AllValid(ms[0]) || !AllValid(ms[1])) {
        state.SkipWithError("a Ctrl+End was never drawn");
        return;
    }
    Report(state, ms[0], ms[1], ratios, load);
}

// Runs once(side) for each program, alternating which goes first round by round, after an
// untimed run of each; medians and ratio of what once gave.
void Alternate(benchmark::State& state, const std::function<double(int)>& once,
               const char* failure) {
    const double load = LoadAverage();
    std::vector<double> ms[2], ratios;
    once(0);
    once(1);
    for (auto _ : state) {
        for (int round = 0; round < kRounds; round++) {
            for (int side : {round % 2, 1 - round % 2})
                ms[side].push_back(once(side));
            ratios.push_back(ms[0].back() / ms[1].back());
        }
    }
    if (!AllValid(ms[0]) || !AllValid(ms[1])) {
        state.SkipWithError(failure);
        return;
    }
    Report(state, ms[0], ms[1], ratios, load);
}

// Geany's window placed and sized as the IDE's, its sidebar as wide as the explorer; its profile.
fs::path PlaceGeanyAsTheIde(const Setup& s) {
    fs::path profile = s.root / "geany" / "geany";
    std::ofstream(profile / "geany.conf", std::ios::app)
        << "pref_main_save_winpos=true\ngeometry=160;70;1280;860;0\ntreeview_position=220\n";
    return profile;
}

// A project of a few 3 KB scripts below root/projects for the IDE's explorer, which lists it
// from "hisproj.xml"; Geany's project of the scripts' folder, whose file browser (the plugin, the
// only page of its sidebar) shows that folder. The first script's path; empty on failure.
fs::path MakeSideProject(Setup& s) {
    std::string file;
    fs::create_directories(s.root / "projects");
    if (!CreateProject((s.root / "projects").string(), "bench", &file))
        return {};
    ProjectFile project;
    if (!ReadProjectFile(file, &project) || !project.Group(kScriptGroup))
        return {};
    // The project's entry script, first in both trees (by place in the project, by name).
    fs::path scripts = ProjectGroupPath(ProjectFolderOf(file), kScriptGroup);
    fs::path script = scripts / project.Group(kScriptGroup)->entry;
    std::ofstream(script, std::ios::binary | std::ios::trunc) << GbkScript(3 * 1024);
    if (!AddRecentProject((s.root / "program" / "hisproj.xml").string(), file))
        return {};
    fs::path profile = PlaceGeanyAsTheIde(s);
    std::ofstream(profile / "geany.conf", std::ios::app)
        << "sidebar_symbol_visible=false\nsidebar_openfiles_visible=false\n"
           "[plugins]\nload_plugins=true\n"
           "active_plugins=/usr/lib/x86_64-linux-gnu/geany/filebrowser.so;\n";
    fs::create_directories(profile / "plugins" / "filebrowser");
    std::ofstream(profile / "plugins" / "filebrowser" / "filebrowser.conf")
        << "[filebrowser]\nfb_set_project_base_path=true\nfb_follow_path=false\n";
    std::ofstream(s.root / "projects" / "bench.geany")
        << "[project]\nname=bench\nbase_path=" << scripts.string() << "/\n";
    s.peer.argv.push_back((s.root / "projects" / "bench.geany").string());
    return script;
}

// Where the first script shows in each program's side tree, in pixels of its main window.
struct Point {
    int x, y;
};
const Point kExplorerScript[2] = {{110, 136}, {50, 246}};

void BM_ExplorerOpen3Kb(benchmark::State& state) {
    Desk desk;
    if (!Ready(desk, state))
        return;
    Setup setup = MakeSetup();
    fs::path script = MakeSideProject(setup);
    if (script.empty())
        return state.SkipWithError("the project could not be made");
    Alternate(
        state,
        [&](int side) {
            Session session(desk, side ? setup.peer : setup.ide);
            Trace("started");
            if (side == 0)
                session.ExpandExplorer();
            Trace("expanded");
            return session.Ok() ? session.DoubleClickOpen(kExplorerScript[side].x,
                                                          kExplorerScript[side].y, script)
                                : -1;
        },
        "a script was not opened from the side tree");
    fs::remove_all(setup.root);
}

// Where the only file of a folder shows in each program's file dialog, in pixels of the dialog.
const Point kChooserFile[2] = {{240, 84}, {240, 84}};

// Where each program's file dialog shows its Open button, from the dialog's lower right corner.
const Point kChooserOpenButton[2] = {{50, 25}, {50, 25}};

// Opens a 3 KB script from each program's file dialog: by a double-click on the file, or by a
// click on it and one on the Open button.
void RunChooserOpen(benchmark::State& state, bool button) {
    Desk desk;
    if (!Ready(desk, state))
        return;
    Setup setup = MakeSetup();
    Alternate(
        state,
        [&](int side) {
            const Program& program = side ? setup.peer : setup.ide;
            fs::path file = setup.root / program.name / "pick" / "script.lua";
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary | std::ios::trunc) << GbkScript(3 * 1024);
            Session session(desk, program);
            if (!session.Ok())
                return -1.0;
            const Point& at = kChooserFile[side];
            return button ? session.ChooserButtonOpen(file, at.x, at.y, kChooserOpenButton[side].x,
                                                      kChooserOpenButton[side].y)
                          : session.ChooserDoubleClickOpen(file, at.x, at.y);
        },
        button ? "a script was not opened by the file dialog's Open button"
               : "a script was not opened from the file dialog");
    fs::remove_all(setup.root);
}

void BM_ChooserOpen3Kb(benchmark::State& state) {
    RunChooserOpen(state, false);
}

void BM_ChooserOpenButton3Kb(benchmark::State& state) {
    RunChooserOpen(state, true);
}

// Where each program shows the first two documents' tabs, in pixels of its main window.
const Point kTabs[2][2] = {{{289, 71}, {434, 71}}, {{289, 102}, {451, 102}}};
constexpr int kSwitches = 4;

void BM_TabSwitch(benchmark::State& state) {
    Desk desk;
    if (!Ready(desk, state))
        return;
    Setup setup = MakeSetup();
    PlaceGeanyAsTheIde(setup);
    Alternate(
        state,
        [&](int side) {
            const Program& program = side ? setup.peer : setup.ide;
            Session session(desk, program);
            if (!session.Ok())
                return -1.0;
            for (const char* name : {"taba", "tabb"}) {
                fs::path file = setup.root / (std::string(program.name) + name + ".lua");
                std::ofstream(file, std::ios::binary | std::ios::trunc) << GbkScript(3 * 1024);
                if (session.Open(file) < 0)
                    return -1.0;
            }
            Trace("two tabs");
            std::vector<double> switches;
            for (int i = 0; i < kSwitches; i++) {
                const Point& tab = kTabs[side][i % 2];
                switches.push_back(session.ClickToQuiet(tab.x, tab.y));
            }
            Trace("switched");
            return AllValid(switches) ? Median(switches) : -1.0;
        },
        "a tab switch was never drawn");
    fs::remove_all(setup.root);
}

} // namespace

BENCHMARK(BM_ExplorerOpen3Kb)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChooserOpen3Kb)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChooserOpenButton3Kb)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TabSwitch)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenScript3Kb)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenAndSaveGbk10Mb)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Typing)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstCtrlEnd100kLines)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
