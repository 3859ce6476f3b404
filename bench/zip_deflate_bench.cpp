// Our deflate encoder side by side with zlib's deflate at level 8 (raw, 32 KB window, memLevel 8)
// and libdeflate at level 6, on text, source code, random bytes and a mixed corpus, the three
// taking turns within each iteration. The counters give each one's fastest CPU time and our
// time and size relative to the others'; the last lines repeat the ratios per corpus.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <libdeflate.h>
#include <map>
#include <random>
#include <string>
#include <time.h>
#include <vector>
#include <zlib.h>

#include "zip/deflate.h"

namespace fs = std::filesystem;

namespace {

// Prose-like text: words of a Zipf-distributed vocabulary, sentences and paragraphs.
std::string Text(size_t n) {
    std::mt19937 rng(3);
    std::vector<std::string> vocabulary;
    const char* letters = "etaoinshrdlucmfwypvbgkqjxz";
    for (int i = 0; i < 5000; i++) {
        std::string w;
        size_t length = 2 + rng() % 9;
        for (size_t k = 0; k < length; k++)
            w += letters[std::min<size_t>(rng() % 26, rng() % 26)];
        vocabulary.push_back(w);
    }
    std::string s;
    s.reserve(n + 64);
    int inSentence = 0;
    while (s.size() < n) {
        double u = std::uniform_real_distribution<double>(0, 1)(rng);
        size_t rank = static_cast<size_t>(std::pow(5000.0, u)) - 1; // roughly Zipf
        std::string w = vocabulary[std::min<size_t>(rank, vocabulary.size() - 1)];
        if (inSentence == 0)
            w[0] = static_cast<char>(w[0] - 'a' + 'A');
        s += w;
        if (++inSentence > 6 && rng() % 8 == 0) {
            s += rng() % 5 == 0 ? ".\n\n" : ". ";
            inSentence = 0;
        } else {
            s += rng() % 12 == 0 ? ", " : " ";
        }
    }
    s.resize(n);
    return s;
}

// The project's own source files, repeated up to n bytes.
std::string Source(size_t n) {
    std::vector<fs::path> files;
    for (const char* folder : {"zip", "app", "editor", "project", "device", "platform", "image"}) {
        fs::path root = fs::path(QUOBIN_SOURCE_DIR) / folder;
        if (!fs::exists(root))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h" || ext == ".lua"))
                files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::string all;
    for (const fs::path& p : files) {
        std::ifstream in(p, std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), {});
    }
    std::string s;
    while (!all.empty() && s.size() < n)
        s += all;
    s.resize(n);
    return s;
}

std::string Random(size_t n) {
    std::mt19937_64 rng(1);
    std::string s(n, '\0');
    for (size_t i = 0; i + 8 <= n; i += 8) {
        uint64_t v = rng();
        std::memcpy(&s[i], &v, 8);
    }
    return s;
}

// Rows of few values with some noise, like screenshots and UI layouts.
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

// What a resource package holds: pieces of 64 KB to 1 MB of each kind, interleaved.
std::string Mixed(size_t n) {
    const std::string kinds[] = {Text(4 << 20), Source(4 << 20), Random(4 << 20),
                                 Structured(4 << 20)};
    std::mt19937 rng(9);
    std::string s;
    while (s.size() < n) {
        const std::string& kind = kinds[rng() % 4];
        size_t length = (64 << 10) + rng() % (960 << 10);
        size_t at = rng() % (kind.size() - length);
        s.append(kind, at, length);
    }
    s.resize(n);
    return s;
}

const char* kNames[] = {"text_24MB", "source_24MB", "random_8MB", "mixed_64MB"};

const std::string& Input(int which) {
    static std::map<int, std::string> inputs;
    auto it = inputs.find(which);
    if (it != inputs.end())
        return it->second;
    switch (which) {
    case 0:
        return inputs[which] = Text(24 << 20);
    case 1:
        return inputs[which] = Source(24 << 20);
    case 2:
        return inputs[which] = Random(8 << 20);
    default:
        return inputs[which] = Mixed(64 << 20);
    }
}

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

size_t OursOnce(const std::string& in, ZipDeflateState& deflater) {
    uint8_t out[0x4000];
    Sink sink{&in, 0, 0};
    deflater.Compress(Read, Flush, &sink, out, sizeof out);
    return sink.out;
}

size_t ZlibOnce(const std::string& in) {
    static std::string out(0x4000, '\0');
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
    size_t size = z.total_out;
    deflateEnd(&z);
    return size;
}

// libdeflate compresses whole buffers only.
size_t LibdeflateOnce(const std::string& in, libdeflate_compressor* c) {
    static std::string out;
    out.resize(libdeflate_deflate_compress_bound(c, in.size()));
    return libdeflate_deflate_compress(c, in.data(), in.size(), out.data(), out.size());
}

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Each iteration runs the three encoders one right after the other on the same corpus, each timed
// by the thread's CPU clock, and the fastest time of each counts: on a shared machine a busy
// spell slows all three alike, or shows as a slower repetition that the minimum drops.
void BM_SideBySide(benchmark::State& state) {
    const std::string& in = Input(static_cast<int>(state.range(0)));
    ZipDeflateState deflater;
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    double best[3] = {1e30, 1e30, 1e30};
    size_t size[3] = {};
    for (auto _ : state) {
        for (int e = 0; e < 3; e++) {
            double start = ThreadSeconds();
            size[e] = e == 0   ? OursOnce(in, deflater)
                      : e == 1 ? ZlibOnce(in)
                               : LibdeflateOnce(in, c);
            best[e] = std::min(best[e], ThreadSeconds() - start);
        }
    }
    libdeflate_free_compressor(c);
    state.SetLabel(kNames[state.range(0)]);
    state.counters["ours_ms"] = 1e3 * best[0];
    state.counters["zlib8_ms"] = 1e3 * best[1];
    state.counters["libdeflate6_ms"] = 1e3 * best[2];
    state.counters["ours/zlib8"] = best[0] / best[1];
    state.counters["size_%"] =
        100.0 * (static_cast<double>(size[0]) / static_cast<double>(size[1]) - 1);
    state.counters["ours/libdeflate6"] = best[0] / best[2];
}

// Prints, per corpus, our time and size relative to zlib level 8's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                m_lines.push_back(run);
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Run& run : m_lines) {
            auto counter = [&](const char* name) {
                return static_cast<double>(run.counters.at(name));
            };
            std::printf(
                "%-12s ours/zlib-8: time %.3fx size %+.3f%%   ours/libdeflate-6: time %.2fx\n",
                run.report_label.c_str(), counter("ours/zlib8"), counter("size_%"),
                counter("ours/libdeflate6"));
        }
    }

private:
    std::vector<Run> m_lines;
};

} // namespace

int main(int argc, char** argv) {
    for (int corpus = 0; corpus < 4; corpus++)
        benchmark::RegisterBenchmark("BM_SideBySide", BM_SideBySide)
            ->Arg(corpus)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(corpus == 3 ? 3 : 7);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
