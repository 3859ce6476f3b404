// Extracting a 100 MB archive with our reader (the UnzipAll routine) against Info-ZIP's unzip,
// into a fresh folder each time. The archive is made once in the benchmark's temp folder.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

#include "zip/zip.h"
#include "zip/zip_routines.h"

namespace fs = std::filesystem;

namespace {

struct Fixture {
    fs::path root;
    fs::path archive;

    Fixture() {
        char pattern[] = "/tmp/quobin-zip-bench-XXXXXX";
        root = mkdtemp(pattern);
        archive = root / "big.zip";
        ZipHandle* h = ZipCreateFile(archive.string());
        std::mt19937 rng(7);
        // 40 incompressible files of 2 MB and 20 text-like files of 4 MB: about 100 MB of zip.
        std::string data(2 << 20, '\0');
        for (int i = 0; i < 40; i++) {
            for (auto& c : data)
                c = static_cast<char>(rng());
            ZipAddBuffer(h, "bin/" + std::to_string(i) + ".dat", data.data(),
                         static_cast<uint32_t>(data.size()));
        }
        std::string text;
        while (text.size() < (4u << 20))
            text += "local v" + std::to_string(rng() % 5000) + " = touchDown(" +
                    std::to_string(rng() % 1080) + ", " + std::to_string(rng() % 1920) + ")\n";
        for (int i = 0; i < 20; i++)
            ZipAddBuffer(h, "lua/" + std::to_string(i) + ".lua", text.data(),
                         static_cast<uint32_t>(text.size()));
        ZipClose(h);
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_OursUnzipAll(benchmark::State& state) {
    Fixture& f = Shared();
    fs::path out = f.root / "ours";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        if (UnzipAll(f.archive.string(), out.string(), "") != 1)
            state.SkipWithError("UnzipAll failed");
    }
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(f.archive)) / (1 << 20);
}

void BM_InfoZipUnzip(benchmark::State& state) {
    Fixture& f = Shared();
    fs::path out = f.root / "infozip";
    std::string command = "unzip -qq -o " + f.archive.string() + " -d " + out.string();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("unzip failed");
    }
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(f.archive)) / (1 << 20);
}

} // namespace

BENCHMARK(BM_OursUnzipAll)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InfoZipUnzip)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
