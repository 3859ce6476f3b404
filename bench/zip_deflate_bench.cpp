// Our deflate encoder against zlib's deflate at level 8 (raw, 32 KB window, memLevel 8) on the
// same inputs; the counters give the compressed sizes side by side.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <zlib.h>

#include "zip/deflate.h"

namespace {

std::string Text(size_t n) {
    static const char* words[] = {"local",  "function",  "end",       "if",  "then", "else",
                                  "return", "touchDown", "mSleep",    "for", "do",   "while",
                                  "nil",    "true",      "false",     "x",   "y",    "i",
                                  "=",      "==",        "(",         ")",   ",",    "\n",
                                  "\t",     "sysLog",    "\"hello\"", "100", "2000", "table.insert",
                                  "--"};
    std::mt19937 rng(3);
    std::string s;
    s.reserve(n + 32);
    while (s.size() < n) {
        s += words[rng() % (sizeof words / sizeof *words)];
        s += rng() % 4 ? " " : "";
        if (rng() % 97 == 0)
            s += std::to_string(rng());
    }
    s.resize(n);
    return s;
}

// Script-like lines with varying numbers.
std::string Script(size_t n) {
    static const char* lines[] = {
        "touchDown(%d, %d, %d)\n",
        "mSleep(%d)\n",
        "touchUp(%d, %d, %d)\n",
        "local x, y = findColorInRegionFuzzy(0x%06x, %d, 0, 0, 1080, 1920)\n",
        "if x > -1 then\n",
        "end\n",
        "sysLog(\"step %d done\")\n",
        "for i = 1, %d do\n",
        "    touchMove(1, %d, %d)\n",
        "-- retry %d\n"};
    std::mt19937 rng(3);
    std::string s;
    char buf[128];
    while (s.size() < n) {
        const char* format = lines[rng() % (sizeof lines / sizeof *lines)];
        int a = static_cast<int>(rng() % 1080), b = static_cast<int>(rng() % 1920);
        int c = static_cast<int>(rng() % 100);
        snprintf(buf, sizeof buf, format, a, b, c);
        s += buf;
    }
    s.resize(n);
    return s;
}

std::string Random(size_t n) {
    std::mt19937 rng(1);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(rng());
    return s;
}

// Mostly-repetitive bytes, like screenshots and UI layouts.
std::string Structured(size_t n) {
    std::string s;
    std::mt19937 rng(5);
    while (s.size() < n) {
        std::string row(64 + rng() % 64, static_cast<char>(rng() % 8));
        for (int i = 0; i < 4; i++)
            row[rng() % row.size()] = static_cast<char>(rng());
        s += row;
    }
    s.resize(n);
    return s;
}

const std::string& Input(int which) {
    static const std::string inputs[] = {Text(20 << 20), Script(20 << 20), Random(1 << 20),
                                         Structured(8 << 20), std::string(8 << 20, '\0')};
    return inputs[which];
}

const char* kNames[] = {"words_20MB", "script_20MB", "random_1MB", "structured_8MB", "zeros_8MB"};

struct Sink {
    const std::string* in;
    size_t pos = 0;
    size_t out = 0;
};

long Read(void* ctx, uint8_t* buffer, size_t n) {
    auto* s = static_cast<Sink*>(ctx);
    size_t take = std::min(n, s->in->size() - s->pos);
    std::memcpy(buffer, s->in->data() + s->pos, take);
    s->pos += take;
    return static_cast<long>(take);
}

bool Flush(void* ctx, const uint8_t*, size_t n) {
    static_cast<Sink*>(ctx)->out += n;
    return true;
}

void BM_OursDeflate(benchmark::State& state) {
    const std::string& in = Input(static_cast<int>(state.range(0)));
    ZipDeflateState deflater;
    uint8_t out[0x4000];
    size_t size = 0;
    for (auto _ : state) {
        Sink sink{&in, 0, 0};
        deflater.Compress(Read, Flush, &sink, out, sizeof out);
        size = sink.out;
    }
    state.SetLabel(kNames[state.range(0)]);
    state.counters["out_bytes"] = static_cast<double>(size);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void BM_ZlibDeflate8(benchmark::State& state) {
    const std::string& in = Input(static_cast<int>(state.range(0)));
    std::string out(in.size() + in.size() / 100 + 1024, '\0');
    size_t size = 0;
    for (auto _ : state) {
        z_stream z{};
        deflateInit2(&z, 8, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        // Output in 16 KB pieces, as our writer takes it.
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = 0x4000;
            deflate(&z, Z_FINISH);
        } while (z.avail_out == 0);
        size = z.total_out;
        deflateEnd(&z);
    }
    state.SetLabel(kNames[state.range(0)]);
    state.counters["out_bytes"] = static_cast<double>(size);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

} // namespace

BENCHMARK(BM_OursDeflate)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ZlibDeflate8)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
