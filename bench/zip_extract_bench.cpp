// Extracting a 100 MB archive of many entries in nested folders with our reader (the UnzipAll
// routine) against Info-ZIP's unzip, taking turns, into a fresh folder each time; afterwards both
// trees must hold the same bytes and modification times. The archive is made once in a temporary folder.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <time.h>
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
        // Source files with their own times, added from disk so the archive records them.
        fs::path src = root / "src";
        std::mt19937 rng(7);
        std::string text;
        while (text.size() < (4u << 20))
            text += "local v" + std::to_string(rng() % 5000) + " = touchDown(" +
                    std::to_string(rng() % 1080) + ", " + std::to_string(rng() % 1920) + ")\n";
        ZipHandle* h = ZipCreateFile(archive.string());
        for (int i = 0; i < 1600; i++) {
            std::string folder = "res/" + std::to_string(i % 40) + "/" + std::to_string(i % 7);
            fs::create_directories(src / folder);
            std::string data;
            std::string name;
            if (i % 2 == 0) { // incompressible, like images
                data.resize(80000 + rng() % 40000);
                for (auto& c : data)
                    c = static_cast<char>(rng());
                name = folder + "/" + std::to_string(i) + ".png";
            } else {
                size_t length = 60000 + rng() % 90000;
                data = text.substr(rng() % (text.size() - length), length);
                name = folder + "/" + std::to_string(i) + ".lua";
            }
            std::ofstream(src / name, std::ios::binary) << data;
            timespec times[2] = {{1600000000 + i * 61, 0}, {1600000000 + i * 61, 0}};
            utimensat(AT_FDCWD, (src / name).c_str(), times, 0);
            ZipAddFile(h, name, (src / name).string());
        }
        ZipClose(h);
        fs::remove_all(src);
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

double WallSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Each iteration extracts the archive with our reader and then with unzip, each into a fresh
// folder and timed by the wall clock (extraction is mostly writing files); the fastest time of
// each counts, so a busy spell on a shared machine slows both alike or drops out.
void BM_SideBySide(benchmark::State& state) {
    Fixture& f = Shared();
    const fs::path ours = f.root / "ours", infozip = f.root / "infozip";
    const std::string command = "unzip -qq -o " + f.archive.string() + " -d " + infozip.string();
    double best[2] = {1e30, 1e30};
    for (auto _ : state) {
        fs::remove_all(ours);
        fs::remove_all(infozip);
        double start = WallSeconds();
        if (UnzipAll(f.archive.string(), ours.string(), "") != 1) {
            state.SkipWithError("UnzipAll failed");
            return;
        }
        best[0] = std::min(best[0], WallSeconds() - start);
        start = WallSeconds();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("unzip failed");
            return;
        }
        best[1] = std::min(best[1], WallSeconds() - start);
    }
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(f.archive)) / (1 << 20);
    state.counters["ours_ms"] = 1e3 * best[0];
    state.counters["unzip_ms"] = 1e3 * best[1];
    state.counters["ours/unzip"] = best[0] / best[1];
}

// Both trees hold the same files with the same bytes and modification times.
void BM_TreesAgree(benchmark::State& state) {
    Fixture& f = Shared();
    size_t files = 0;
    for (auto _ : state) {
        files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(f.root / "infozip")) {
            if (!entry.is_regular_file())
                continue;
            fs::path ours = f.root / "ours" / fs::relative(entry.path(), f.root / "infozip");
            std::ifstream a(entry.path(), std::ios::binary), b(ours, std::ios::binary);
            std::string x((std::istreambuf_iterator<char>(a)), {});
            std::string y((std::istreambuf_iterator<char>(b)), {});
            struct stat sa {
            }, sb{};
            stat(entry.path().c_str(), &sa);
            stat(ours.c_str(), &sb);
            if (x != y || sa.st_mtime != sb.st_mtime) {
                state.SkipWithError(("differs: " + ours.string()).c_str());
                return;
            }
            files++;
        }
    }
    state.counters["files"] = static_cast<double>(files);
}

} // namespace

BENCHMARK(BM_SideBySide)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();
BENCHMARK(BM_TreesAgree)->Iterations(1);

BENCHMARK_MAIN();
