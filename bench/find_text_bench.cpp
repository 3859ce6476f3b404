// Find in files over a large script against the peer `grep -F -n -o -b` run on the same bytes
// (a process per run, as the user would search from a shell), and against a bare
// std::string_view::find loop in the same process, which is the floor for a plain byte search.

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "services/run_command.h"
#include "base/file_util.h"
#include "editor/core/find_in_files.h"

namespace {

// Lua source with Chinese comments and strings; one hit of "findme" every 50 lines.
std::string MakeScript(size_t size) {
    const std::string line = "-- \xBD\xC5\xB1\xBE \xD6\xD0\xCE\xC4\xD7\xA2\xCA\xCD\n"
                             "local s = \"\xC4\xE3\xBA\xC3\" .. value_of(x, y)\n";
    std::string text;
    for (int n = 0; text.size() < size; ++n)
        text += n % 25 == 0 ? "findme(1)\n" + line : line;
    return text;
}

void BM_FindTextInGbk(benchmark::State& state) {
    std::string text = MakeScript(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(FindTextInGbk(text, "FindMe", false, true));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_PeerStringFind(benchmark::State& state) {
    std::string text = MakeScript(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        size_t hits = 0;
        for (size_t at = text.find("findme"); at != std::string::npos;
             at = text.find("findme", at + 6))
            ++hits;
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_PeerGrepTool(benchmark::State& state) {
    std::string text = MakeScript(static_cast<size_t>(state.range(0)));
    std::string path = "/tmp/quobin-find-bench-" + std::to_string(::getpid()) + ".lua";
    WriteWholeFile(path, text);
    for (auto _ : state) {
        std::string output;
        int code = -1;
        RunCommandCapture(&code, {"-F", "-n", "-o", "-b", "-i", "-w", "findme", path}, "grep",
                          &output);
        benchmark::DoNotOptimize(output);
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

} // namespace

BENCHMARK(BM_FindTextInGbk)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(BM_PeerStringFind)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(BM_PeerGrepTool)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK_MAIN();
