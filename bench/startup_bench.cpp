// Start-up as a person waits for it: from starting the program to the last redraw of its window
// after which the screen stays quiet, the IDE against Geany 1.38, started in turn (run by run) on
// the same X display and timed alike from outside: the X server reports every redraw.
//
// BM_Startup/0 starts both with nothing to reopen; BM_Startup/1 with a project of 300 scripts
// reopened (the IDE's explorer lists it from "hisproj.xml"; Geany opens its own project file of
// the same folder). Each program keeps its home between its runs and is closed as a person
// closes it, so every timed start is a second start (an unmeasured first one fills the caches
// and leaves what a program keeps at its end).
//
// Counters: quobin_ms, geany_ms (medians), *_spread (the quartiles' distance over the median),
// ratio (median over median) with ratio_spread (of the round-by-round ratios), shown_ms (the
// median time to the window first mapped) and load (the load average before the runs).
// Run under a display of its own (xvfb-run); nothing else may draw there. With QUOBIN_BENCH_TRACE
// set, every start's redraws are listed on standard error.

#include "bench/x_user.h"

#include <benchmark/benchmark.h>

#include "base/gbk.h"
#include "project/core/project_create.h"
#include "project/core/project_file.h"
#include "project/core/recent_projects.h"

namespace {

using namespace xuser;

constexpr int kRounds = 9;
constexpr int kQuietMs = 400;
constexpr int kProjectScripts = 300;

struct Side {
    Home home;
    std::vector<std::string> argv;
    std::vector<double> ms, shownMs;
};

// Milliseconds from spawn to the last redraw before the quiet; negative when it never settled.
double StartOnce(Desk& desk, Side& side) {
    desk.Clear();
    auto start = Clock::now();
    pid_t pid = Spawn(side.argv, side.home.Environment());
    if (pid < 0)
        return -1;
    Window window = desk.WaitFor(
        pid, [&] { return desk.FindTop(pid, [](const std::string&) { return true; }); });
    double shown = Ms(Clock::now() - start);
    Clock::time_point last;
    bool quiet = window && desk.WaitQuiet(start, kQuietMs, 30000, &last);
    desk.CloseProgram(pid, window);
    if (std::getenv("QUOBIN_BENCH_TRACE")) {
        std::fprintf(stderr, "%s: shown at %.1f ms\n", side.argv[0].c_str(), shown);
        for (const Redraw& d : desk.Log())
            std::fprintf(stderr, "  +%.1f ms %d,%d %dx%d\n", Ms(d.at - start), d.x, d.y, d.width,
                         d.height);
    }
    if (!quiet)
        return -1;
    side.shownMs.push_back(shown);
    return Ms(last - start);
}

// A project of kProjectScripts small GBK scripts below folder; its project file.
std::string MakeProject(const fs::path& folder) {
    fs::create_directories(folder);
    std::string file;
    if (!CreateProject(folder.string(), "bench", &file))
        return "";
    ProjectFile project;
    if (!ReadProjectFile(file, &project) || !project.Group(kScriptGroup))
        return "";
    std::string scripts = ProjectGroupPath(ProjectFolderOf(file), kScriptGroup);
    const std::string text =
        Utf8ToGbk("-- 脚本\r\nfunction 主函数()\r\n    mSleep(100)\r\nend\r\n");
    for (int i = 0; i < kProjectScripts; i++) {
        std::string name = "script" + std::to_string(i) + ".lua";
        std::ofstream(fs::path(scripts) / name, std::ios::binary) << text;
        project.Group(kScriptGroup)->files.push_back(name);
    }
    return WriteProjectFile(file, project) ? file : "";
}

void BM_Startup(benchmark::State& state) {
    const bool withProject = state.range(0) != 0;
    Desk desk;
    if (!desk.Ok() || !fs::exists(kGeany)) {
        state.SkipWithError("needs an X display with the damage and test extensions, and geany");
        return;
    }
    desk.StartWindowManager();
    char pattern[] = "/tmp/quobin-startup-XXXXXX";
    const fs::path root = mkdtemp(pattern) ? pattern : "/tmp/quobin-startup";
    Side ide{{root / "ide",
              {"QUOBIN_UPDATE_URL=off", "QUOBIN_PROGRAM_DIR=" + (root / "program").string()}},
             {std::string(QUOBIN_PROGRAM_DIR) + "/quobin"},
             {},
             {}};
    Side peer{{root / "geany", {}}, {}, {}, {}};
    ide.home.Make();
    peer.home.Make();
    fs::create_directories(root / "program");
    peer.argv = GeanyCommand(PrepareGeanyProfile(peer.home));
    if (withProject) {
        std::string project = MakeProject(root / "projects");
        if (project.empty() ||
            !AddRecentProject((root / "program" / "hisproj.xml").string(), project)) {
            state.SkipWithError("the project could not be made");
            return;
        }
        fs::path folder = fs::path(project).parent_path();
        std::ofstream(folder / "bench.geany")
            << "[project]\nname=bench\nbase_path=" << folder.string() << "/\n";
        peer.argv.push_back((folder / "bench.geany").string());
    }
    const double load = LoadAverage();
    StartOnce(desk, ide);
    StartOnce(desk, peer);
    ide.shownMs.clear();
    peer.shownMs.clear();
    std::vector<double> ratios;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; round++) {
            // Alternating which goes first, so a drift in the machine's load hits both alike.
            Side& first = round % 2 ? peer : ide;
            Side& second = round % 2 ? ide : peer;
            first.ms.push_back(StartOnce(desk, first));
            second.ms.push_back(StartOnce(desk, second));
            ratios.push_back(ide.ms.back() / peer.ms.back());
        }
    }
    fs::remove_all(root);
    if (!AllValid(ide.ms) || !AllValid(peer.ms)) {
        state.SkipWithError("a program never settled");
        return;
    }
    state.counters["quobin_ms"] = Median(ide.ms);
    state.counters["geany_ms"] = Median(peer.ms);
    state.counters["quobin_spread"] = Spread(ide.ms);
    state.counters["geany_spread"] = Spread(peer.ms);
    state.counters["ratio"] = Median(ide.ms) / Median(peer.ms);
    state.counters["ratio_spread"] = Spread(ratios);
    state.counters["quobin_shown_ms"] = Median(ide.shownMs);
    state.counters["geany_shown_ms"] = Median(peer.shownMs);
    state.counters["load"] = load;
}

} // namespace

BENCHMARK(BM_Startup)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
