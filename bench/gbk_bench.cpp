// GBK <-> UTF-8 conversion against the iconv tool (the peer), run as a process on the same data
// through a file; sizes from a script file to a large dictionary.

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "services/run_command.h"
#include "base/file_util.h"
#include "base/gbk.h"

namespace {

// Lua source with Chinese comments and strings, mostly two-byte characters, as scripts are.
std::string MakeGbkText(size_t size) {
    const std::string line = "-- \xBD\xC5\xB1\xBE \xD6\xD0\xCE\xC4\xD7\xA2\xCA\xCD\n"
                             "local s = \"\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7\" .. x\n";
    std::string text;
    while (text.size() < size)
        text += line;
    text.resize(size - size % line.size());
    return text;
}

std::string TempFile(const std::string& name, const std::string& bytes) {
    std::string path = "/tmp/quobin-gbk-bench-" + std::to_string(::getpid()) + "-" + name;
    WriteWholeFile(path, bytes);
    return path;
}

void BM_GbkToUtf8(benchmark::State& state) {
    std::string gbk = MakeGbkText(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(GbkToUtf8(gbk));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gbk.size()));
}

void BM_PeerIconvToolGbkToUtf8(benchmark::State& state) {
    std::string gbk = MakeGbkText(static_cast<size_t>(state.range(0)));
    std::string path = TempFile("in.gbk", gbk);
    std::string expected = GbkToUtf8(gbk);
    for (auto _ : state) {
        std::string output;
        int code = -1;
        RunCommandCapture(&code, {"-f", "GBK", "-t", "UTF-8", path}, "iconv", &output);
        if (output != expected)
            state.SkipWithError("iconv output differs");
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gbk.size()));
}

void BM_Utf8ToGbk(benchmark::State& state) {
    std::string utf8 = GbkToUtf8(MakeGbkText(static_cast<size_t>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(Utf8ToGbk(utf8));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8.size()));
}

void BM_PeerIconvToolUtf8ToGbk(benchmark::State& state) {
    std::string gbk = MakeGbkText(static_cast<size_t>(state.range(0)));
    std::string utf8 = GbkToUtf8(gbk);
    std::string path = TempFile("in.utf8", utf8);
    for (auto _ : state) {
        std::string output;
        int code = -1;
        RunCommandCapture(&code, {"-f", "UTF-8", "-t", "GBK", path}, "iconv", &output);
        if (output != gbk)
            state.SkipWithError("iconv output differs");
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8.size()));
}

BENCHMARK(BM_GbkToUtf8)->Arg(64 << 10)->Arg(4 << 20)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PeerIconvToolGbkToUtf8)
    ->Arg(64 << 10)
    ->Arg(4 << 20)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_Utf8ToGbk)->Arg(64 << 10)->Arg(4 << 20)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PeerIconvToolUtf8ToGbk)
    ->Arg(64 << 10)
    ->Arg(4 << 20)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
