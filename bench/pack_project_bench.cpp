// Packing a project of 300 realistic scripts (2-22 KB each, about 4.1 MB) against the peers that
// do the same work with outside tools, side by side in one run on a real disk folder:
//   flag 0 (source text):     "luac5.3 -p" on each script, then "zip -9 -r" of the project;
//   flag 1 (compiled chunks): "luac5.3 -s -o" of each script, then "zip -9 -r" of the chunks.
// Goals: flag 0 at most 0.5x its peer's time, flag 1 at most 1.0x; the heap of one pack peaks
// below 3x (largest script + archive).
//
// The folder is $QUOBIN_BENCH_DIR, else the folder of this program; a tmpfs folder is refused,
// since its cheap file operations hide what packing costs on a user's disk.

#include "base/gbk.h"
#include "project/core/packer.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

// ---- Heap accounting: every allocation of the process passes here, so the bench can tell how
// much heap one pack holds at its peak above what was held before it.

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

std::atomic<long long> g_heapInUse{0};
std::atomic<long long> g_heapPeak{0};

void Grew(void* p) {
    if (!p)
        return;
    long long now = g_heapInUse += static_cast<long long>(malloc_usable_size(p));
    long long peak = g_heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now))
        ;
}

void Shrinks(void* p) {
    if (p)
        g_heapInUse -= static_cast<long long>(malloc_usable_size(p));
}

} // namespace

extern "C" {
void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    Grew(p);
    return p;
}
void* calloc(size_t n, size_t size) {
    void* p = __libc_calloc(n, size);
    Grew(p);
    return p;
}
void* realloc(void* old, size_t n) {
    Shrinks(old);
    void* p = __libc_realloc(old, n);
    Grew(p ? p : (n ? old : nullptr)); // a failed realloc keeps the old block
    return p;
}
void free(void* p) {
    Shrinks(p);
    __libc_free(p);
}
void* memalign(size_t alignment, size_t n) {
    void* p = __libc_memalign(alignment, n);
    Grew(p);
    return p;
}
void* aligned_alloc(size_t alignment, size_t n) {
    return memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    void* p = memalign(alignment, n);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
}

namespace {

constexpr int kScripts = 300;
constexpr long kTmpfsMagic = 0x01021994;

struct BenchProject {
    fs::path root;
    std::string projectFile;
    std::string debugFolder;
    std::vector<std::string> scripts; // paths
    size_t largestScript = 0;
    size_t totalBytes = 0;
};

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// One function of an automation script: colour searches, taps, waits, a table of settings,
// comments and messages in Chinese; numbers differ from function to function.
std::string Function(std::mt19937& rng, int script, int index) {
    auto n = [&](int lo, int hi) {
        return std::to_string(lo + static_cast<int>(rng() % (hi - lo)));
    };
    auto hex = [&] {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "0x%06x", static_cast<unsigned>(rng() & 0xFFFFFF));
        return std::string(buffer);
    };
    static const char* kSteps[] = {"领取奖励", "进入副本", "关闭弹窗", "返回主页",
                                   "开始战斗", "自动寻路", "检查体力", "签到"};
    std::string name = "step_" + std::to_string(script) + "_" + std::to_string(index);
    std::string what = kSteps[rng() % 8];
    std::string s = "-- " + what + "：第" + std::to_string(index) + "步，找色后点击\n";
    s += "function M." + name + "(ctx, retry)\n";
    s += "  local settings = {name = \"" + what + "\", timeout = " + n(500, 9000) + ", area = {" +
         n(0, 300) + ", " + n(0, 300) + ", " + n(700, 1080) + ", " + n(1200, 1920) + "}}\n";
    s += "  for attempt = 1, (retry or " + n(2, 6) + ") do\n";
    int checks = 2 + static_cast<int>(rng() % 4);
    for (int c = 0; c < checks; ++c) {
        s += "    local x, y = findColor({settings.area[1], settings.area[2], settings.area[3], "
             "settings.area[4]}, \"" +
             n(0, 40) + "|" + n(0, 40) + "|" + hex() + "," + n(-30, 30) + "|" + n(-30, 30) + "|" +
             hex() + "\", " + n(85, 100) + ", 0, 0, 0)\n";
        s += "    if x > -1 then\n      tap(x + " + n(1, 20) + ", y + " + n(1, 20) +
             ")\n      mSleep(" + n(100, 1500) + ")\n";
        s += "      sysLog(\"" + what + " 命中 \" .. x .. \",\" .. y)\n    end\n";
    }
    s += "    if ctx.stop then return false, \"用户停止\" end\n";
    s += "    mSleep(settings.timeout // " + n(2, 9) + ")\n  end\n";
    s += "  return true, string.format(\"%s 完成 %d\", settings.name, " + n(0, 99) + ")\nend\n\n";
    return s;
}

// Sizes between 2 and 22 KB, more of the larger ones, about 4.1 MB in all.
size_t ScriptSize(int index) {
    double u = (index * 0.6180339887) - std::floor(index * 0.6180339887);
    return 2048 + static_cast<size_t>(20480 * std::pow(u, 0.7));
}

// Every tenth script arrives in UTF-8 (another editor), the rest are GBK as the IDE writes them.
std::string Script(int index) {
    std::mt19937 rng(static_cast<unsigned>(index) * 7919u + 1u);
    std::string text = "-- 自动脚本 " + std::to_string(index) + "\nlocal M = {}\n\n";
    for (int f = 0; text.size() + 64 < ScriptSize(index); ++f)
        text += Function(rng, index, f);
    text += "return M\n";
    return index % 10 == 3 ? text : Utf8ToGbk(text);
}

bool OnTmpfs(const fs::path& folder) {
    struct statfs info {};
    return statfs(folder.c_str(), &info) == 0 && static_cast<long>(info.f_type) == kTmpfsMagic;
}

fs::path BenchFolder() {
    if (const char* chosen = std::getenv("QUOBIN_BENCH_DIR"))
        return chosen;
    return fs::read_symlink("/proc/self/exe").parent_path();
}

BenchProject MakeProject(const fs::path& base) {
    BenchProject p;
    std::string pattern = (base / "quobin-pack-bench-XXXXXX").string();
    p.root = mkdtemp(pattern.data());
    fs::path project = p.root / "bench";
    std::string files;
    for (int i = 0; i < kScripts; ++i) {
        std::string folder = "mod" + std::to_string(i / 50);
        std::string name = "s" + std::to_string(i) + ".lua";
        fs::path path = project / "脚本" / folder / name;
        std::string bytes = Script(i);
        Write(path, bytes);
        p.scripts.push_back(path.string());
        p.largestScript = std::max(p.largestScript, bytes.size());
        p.totalBytes += bytes.size();
        files += "<file name=\"" + folder + "\\" + name + "\"/>";
    }
    Write(project / "脚本" / "main.lua", "print('main')\n");
    p.scripts.push_back((project / "脚本" / "main.lua").string());
    Write(project / "界面" / "main.ui",
          Utf8ToGbk("<窗口 标题=\"主\"><按钮 文本=\"开始\"/></窗口>"));
    fs::create_directories(project / "资源");
    Write(project / "bench.kdproj",
          "<kdproj projname=\"bench\"><lua entry=\"main.lua\">" + files +
              "</lua><rc entry=\"\"/><ui entry=\"main.ui\"/><luae entry=\"\"/></kdproj>");
    p.projectFile = (project / "bench.kdproj").string();
    p.debugFolder = (p.root / "dbg").string();
    fs::create_directories(p.debugFolder);
    return p;
}

BenchProject* g_project = nullptr;

int Spawn(const std::vector<std::string>& args, const fs::path& cwd = {}) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_PackProject(benchmark::State& state) {
    const BenchProject& p = *g_project;
    int flag = static_cast<int>(state.range(0));
    std::string out;
    for (auto _ : state) {
        if (PackProjectIn(p.debugFolder, nullptr, p.projectFile, flag, &out) != 0)
            state.SkipWithError("pack failed");
    }
    // One more pack, untimed, for the heap it holds at its peak.
    g_heapPeak = g_heapInUse.load();
    long long before = g_heapInUse.load();
    PackProjectIn(p.debugFolder, nullptr, p.projectFile, flag, &out);
    double peak = static_cast<double>(g_heapPeak.load() - before);
    double budget = 3.0 * static_cast<double>(p.largestScript + fs::file_size(out));
    state.counters["heap_peak_KiB"] = peak / 1024;
    state.counters["heap_budget_KiB"] = budget / 1024;
    state.counters["archive_KiB"] = static_cast<double>(fs::file_size(out)) / 1024;
    state.SetLabel(flag ? "compiled chunks" : "source text");
}
BENCHMARK(BM_PackProject)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// flag 0's peer: check every script, then zip the project.
void BM_PeerParseAndZip(benchmark::State& state) {
    const BenchProject& p = *g_project;
    std::string zip = (p.root / "peer0.zip").string();
    for (auto _ : state) {
        for (const std::string& script : p.scripts)
            if (Spawn({"luac5.3", "-p", script}) != 0)
                state.SkipWithError("luac5.3 -p failed");
        fs::remove(zip);
        if (Spawn({"zip", "-9", "-r", "-q", zip, "bench"}, p.root) != 0)
            state.SkipWithError("zip failed");
    }
    state.SetLabel("luac5.3 -p per script + zip -9 -r");
}
BENCHMARK(BM_PeerParseAndZip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// flag 1's peer: compile every script to a stripped chunk, then zip the chunks.
void BM_PeerCompileAndZip(benchmark::State& state) {
    const BenchProject& p = *g_project;
    fs::path chunks = p.root / "chunks";
    fs::path project = p.root / "bench";
    std::vector<std::string> outputs;
    for (const std::string& script : p.scripts) {
        fs::path out = chunks / fs::relative(script, project);
        fs::create_directories(out.parent_path());
        outputs.push_back(out.string());
    }
    std::string zip = (p.root / "peer1.zip").string();
    for (auto _ : state) {
        for (size_t i = 0; i < p.scripts.size(); ++i)
            if (Spawn({"luac5.3", "-s", "-o", outputs[i], p.scripts[i]}) != 0)
                state.SkipWithError("luac5.3 -s -o failed");
        fs::remove(zip);
        if (Spawn({"zip", "-9", "-r", "-q", zip, "chunks"}, p.root) != 0)
            state.SkipWithError("zip failed");
    }
    state.SetLabel("luac5.3 -s -o per script + zip -9 -r");
}
BENCHMARK(BM_PeerCompileAndZip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Remembers each run's time per iteration and counters to print the goals at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.iterations == 0)
                continue;
            std::string name = run.benchmark_name();
            seconds[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
            for (const auto& [key, counter] : run.counters)
                counters[name][key] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
    std::map<std::string, std::map<std::string, double>> counters;
};

void PrintGoals(const RatioReporter& r) {
    struct Goal {
        const char* ours;
        const char* peer;
        double limit;
    } goals[] = {
        {"BM_PackProject/0/real_time", "BM_PeerParseAndZip/iterations:5/real_time", 0.5},
        {"BM_PackProject/1/real_time", "BM_PeerCompileAndZip/iterations:5/real_time", 1.0},
    };
    for (const Goal& g : goals) {
        auto ours = r.seconds.find(g.ours);
        auto peer = r.seconds.find(g.peer);
        if (ours == r.seconds.end() || peer == r.seconds.end())
            continue;
        double ratio = ours->second / peer->second;
        std::printf("%s / peer = %.3f (goal <= %.1f: %s)\n", g.ours, ratio, g.limit,
                    ratio <= g.limit ? "met" : "missed");
        const auto& c = r.counters.at(g.ours);
        double peak = c.at("heap_peak_KiB"), budget = c.at("heap_budget_KiB");
        std::printf("  heap peak %.0f KiB of a budget of %.0f KiB (3 x (largest script + "
                    "archive)): %s\n",
                    peak, budget, peak < budget ? "met" : "missed");
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    fs::path base = BenchFolder();
    if (OnTmpfs(base)) {
        std::fprintf(stderr, "%s is on tmpfs; set QUOBIN_BENCH_DIR to a folder on a real disk\n",
                     base.c_str());
        return 1;
    }
    BenchProject project = MakeProject(base);
    g_project = &project;
    std::printf("project: %d scripts, %.2f MB, largest %.1f KB, in %s\n", kScripts + 1,
                static_cast<double>(project.totalBytes) / 1e6,
                static_cast<double>(project.largestScript) / 1024, project.root.c_str());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintGoals(reporter);
    std::error_code ec;
    fs::remove_all(project.root, ec);
    benchmark::Shutdown();
    return 0;
}
