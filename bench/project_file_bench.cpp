// Reading project and plug-in files against their peers: a bare tinyxml2 parse of the same
// bytes, and a plain read of the same file.

#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "project/core/plugin_file.h"
#include "project/core/project_file.h"
#include "project/core/xml_limits.h"

namespace {

std::string BigProject(int files) {
    ProjectFile p;
    p.has_name = true;
    p.name = "演示";
    for (int kind = kScriptGroup; kind <= kPluginGroup; ++kind) {
        ProjectGroup g;
        g.kind = kind;
        g.has_entry = true;
        g.entry = "入口.lua";
        for (int i = 0; i < files; ++i)
            g.files.push_back("文件夹" + std::to_string(i % 17) + "/脚本" + std::to_string(i) +
                              ".lua");
        p.groups.push_back(g);
    }
    return FormatProjectFile(p);
}

// Ours on the bytes Make gives: the limits checked, then parsed into the model.
template <std::string (*Make)(int)> void BM_ParseProjectFile(benchmark::State& state) {
    std::string bytes = Make(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ProjectFile p;
        benchmark::DoNotOptimize(ParseProjectFile(bytes, &p));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

// The peer: a bare tinyxml2 parse of the same bytes.
template <std::string (*Make)(int)> void BM_Tinyxml2Parse(benchmark::State& state) {
    std::string bytes = Make(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        tinyxml2::XMLDocument doc;
        benchmark::DoNotOptimize(doc.Parse(bytes.data(), bytes.size()));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

// The check of the limits alone, which every read of a project file or layout now pays.
void BM_XmlLimitScan(benchmark::State& state) {
    std::string bytes = BigProject(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(XmlLimitBreach(bytes, kProjectFileLimits));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

// A project file whose root carries n attributes: what made the parser's duplicate check take
// minutes. Ours refuses it before parsing; the peer parses it.
std::string CrowdedProject(int attributes) {
    std::string bytes = "<kdproj projname=\"a\"";
    for (int i = 0; i < attributes; ++i)
        bytes += " a" + std::to_string(i) + "=\"\"";
    return bytes + "><lua entry=\"a.lua\"/><rc entry=\"a.rc\"/><ui entry=\"a.ui\"/></kdproj>";
}

std::string PluginPath(size_t codeBytes) {
    std::string path = "/tmp/quobin-bench-" + std::to_string(getpid()) + ".luae";
    std::string desc = "<symbol><category name=\"c\" type=\"plugin\"/></symbol>";
    std::ofstream(path, std::ios::binary) << FormatPluginFile(desc, std::string(codeBytes, 'x'));
    return path;
}

void BM_LoadPluginFile(benchmark::State& state) {
    std::string path = PluginPath(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        PluginFile p;
        benchmark::DoNotOptimize(p.LoadPluginFile(path));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    std::remove(path.c_str());
}

void BM_PlainFileRead(benchmark::State& state) {
    std::string path = PluginPath(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    std::remove(path.c_str());
}

} // namespace

BENCHMARK_TEMPLATE(BM_ParseProjectFile, BigProject)->Arg(100)->Arg(2000);
BENCHMARK_TEMPLATE(BM_Tinyxml2Parse, BigProject)->Arg(100)->Arg(2000);
BENCHMARK(BM_XmlLimitScan)->Arg(100)->Arg(2000);
// Refused before parsing, against the parser's own time on it.
BENCHMARK_TEMPLATE(BM_ParseProjectFile, CrowdedProject)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Tinyxml2Parse, CrowdedProject)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPluginFile)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(BM_PlainFileRead)->Arg(64 << 10)->Arg(4 << 20);

BENCHMARK_MAIN();
