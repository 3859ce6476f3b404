// Packing a 300-script project, as source text (flag 0) and as compiled chunks (flag 1), against
// the peer that does the same work with outside tools: "luac5.3 -p" on each script, then
// "zip -9 -r" of the same files. Prints the time ratios and the peak memory of both.

#include "platform/core/gbk.h"
#include "project/core/packer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kScripts = 300;

struct BenchProject {
    fs::path root;
    std::string projectFile;
    std::string debugFolder;
    std::vector<std::string> scripts;
};

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A script of about 3 KB with GBK comments and strings, different for every index.
std::string Script(int index) {
    std::string s = Utf8ToGbk("-- 自动脚本 " + std::to_string(index) + "：找色、点击与等待\n");
    s += "local M = {}\nlocal count = " + std::to_string(index) + "\n";
    for (int f = 0; f < 12; ++f) {
        std::string name = "step" + std::to_string(f);
        s += Utf8ToGbk("-- 第" + std::to_string(f) + "步\n");
        s += "function M." + name +
             "(x, y, options)\n"
             "  local colors = {0x" +
             std::to_string(100000 + index * 13 + f) +
             ", 0xFF00FF}\n"
             "  for i = 1, #colors do\n"
             "    if options and options.verbose then print('" +
             name +
             "', i, colors[i]) end\n"
             "    x = x + i * " +
             std::to_string(f + 1) +
             "\n"
             "  end\n"
             "  local text = string.format('%d,%d', x, y) .. '" +
             Utf8ToGbk("完成") +
             "'\n"
             "  return text, count + " +
             std::to_string(f) +
             "\n"
             "end\n";
    }
    s += "return M\n";
    return s;
}

BenchProject MakeProject() {
    char pattern[] = "/tmp/quobin-pack-bench-XXXXXX";
    BenchProject p;
    p.root = mkdtemp(pattern);
    fs::path project = p.root / "bench";
    std::string files;
    for (int i = 0; i < kScripts; ++i) {
        std::string name = "mod" + std::to_string(i / 50) + "\\s" + std::to_string(i) + ".lua";
        fs::path path = project / "脚本" / ("mod" + std::to_string(i / 50)) /
                        ("s" + std::to_string(i) + ".lua");
        Write(path, Script(i));
        p.scripts.push_back(path.string());
        files += "<file name=\"" + name + "\"/>";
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

const BenchProject& Project() {
    static BenchProject project = MakeProject();
    return project;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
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
    const BenchProject& p = Project();
    int flag = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::string out;
        if (PackProjectIn(p.debugFolder, nullptr, p.projectFile, flag, &out) != 0)
            state.SkipWithError("pack failed");
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage); // the whole bench process, project generation included
    state.counters["peak_rss_MiB"] = usage.ru_maxrss / 1024.0;
    state.SetLabel(flag ? "compiled chunks" : "source text");
}
BENCHMARK(BM_PackProject)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerLuacAndZip(benchmark::State& state) {
    const BenchProject& p = Project();
    std::string zip = (p.root / "peer.zip").string();
    for (auto _ : state) {
        for (const std::string& script : p.scripts)
            if (Spawn({"luac5.3", "-p", script}) != 0)
                state.SkipWithError("luac5.3 -p failed");
        fs::remove(zip);
        if (Spawn({"zip", "-9", "-r", "-q", zip, (p.root / "bench").string()}) != 0)
            state.SkipWithError("zip failed");
    }
    // Peak memory of the largest peer process, measured by GNU time outside the timed loop (a
    // child's own usage also counts the parent it was spawned from).
    double peakKiB = 0;
    std::string report = (p.root / "time.txt").string();
    auto measure = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"/usr/bin/time", "-o", report, "-f", "%M"});
        if (Spawn(args) == 0)
            peakKiB = std::max(peakKiB, std::atof(ReadAll(report).c_str()));
    };
    measure({"luac5.3", "-p", p.scripts.front()});
    fs::remove(zip);
    measure({"zip", "-9", "-r", "-q", zip, (p.root / "bench").string()});
    state.counters["peak_rss_MiB"] = peakKiB / 1024.0;
    state.SetLabel("luac5.3 -p per script + zip -9 -r");
}
BENCHMARK(BM_PeerLuacAndZip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Remembers each run's time per iteration to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.iterations > 0)
                seconds[run.benchmark_name()] = run.real_accumulated_time / run.iterations;
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto peer = reporter.seconds.find("BM_PeerLuacAndZip/iterations:5/real_time");
    for (const char* name : {"BM_PackProject/0/real_time", "BM_PackProject/1/real_time"}) {
        auto ours = reporter.seconds.find(name);
        if (ours != reporter.seconds.end() && peer != reporter.seconds.end())
            std::printf("%s / peer = %.3f (lower is faster)\n", name, ours->second / peer->second);
    }
    std::error_code ec;
    fs::remove_all(Project().root, ec);
    benchmark::Shutdown();
    return 0;
}
