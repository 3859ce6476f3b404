// Saving a 1920x1080 snapshot: SaveBitmapAsImage (PNG and BMP) against the same files written
// with libpng and stdio directly, at the same settings (RGB 8-bit, bKGD white, pHYs 3780 per
// metre, zlib's default level and libpng's default filters; BMP 24-bit bottom-up).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <cstdio>
#include <cstring>
#include <png.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "image/save_bitmap.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// Screen-like content: flat panels, gradients, text-like speckle.
const std::vector<uint8_t>& Snapshot() {
    static const std::vector<uint8_t> bits = [] {
        std::vector<uint8_t> b(static_cast<size_t>(kWidth) * kHeight * 4);
        std::mt19937 rng(9);
        for (int y = 0; y < kHeight; y++)
            for (int x = 0; x < kWidth; x++) {
                uint8_t* p = &b[(static_cast<size_t>(y) * kWidth + x) * 4];
                if (y < 60) {
                    p[0] = 200, p[1] = 120, p[2] = 40;
                } else if (x < 300) {
                    p[0] = p[1] = p[2] = static_cast<uint8_t>(230 - y / 8);
                } else {
                    p[0] = static_cast<uint8_t>(x / 8), p[1] = static_cast<uint8_t>(y / 5);
                    p[2] = static_cast<uint8_t>((x + y) / 12);
                }
                if ((y / 16) % 3 == 0 && rng() % 7 == 0)
                    p[0] = p[1] = p[2] = 20;
                p[3] = 255;
            }
        return b;
    }();
    return bits;
}

std::string TempPath(const char* name) {
    return std::string("/tmp/quobin_bench_") + std::to_string(getpid()) + "_" + name;
}

void BM_SaveBitmapAsImage(benchmark::State& state) {
    const auto& bits = Snapshot();
    DeviceBitmap bm{kWidth, kHeight, kWidth * 4, 32, bits.data()};
    int format = static_cast<int>(state.range(0));
    std::string path = TempPath(format == 1 ? "ours.png" : "ours.bmp");
    for (auto _ : state) {
        if (!SaveBitmapAsImage(path, format, bm))
            state.SkipWithError("save failed");
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    state.counters["bytes"] = static_cast<double>(std::ftell(f));
    std::fclose(f);
    std::remove(path.c_str());
}

bool LibpngDirect(const std::string& path, const std::vector<uint8_t>& bits) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> row(kWidth * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, -1);
    png_color_16 white{0, 255, 255, 255, 0};
    png_set_bKGD(png, info, &white);
    png_set_pHYs(png, info, 3780, 3780, PNG_RESOLUTION_METER);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; y++) {
        const uint8_t* src = &bits[static_cast<size_t>(y) * kWidth * 4];
        for (int x = 0; x < kWidth; x++) {
            row[x * 3] = src[x * 4 + 2];
            row[x * 3 + 1] = src[x * 4 + 1];
            row[x * 3 + 2] = src[x * 4];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

bool StdioBmp(const std::string& path, const std::vector<uint8_t>& bits) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    uint32_t rowLength = (kWidth * 24 + 31) / 32 * 4;
    uint32_t pixels = rowLength * kHeight;
    uint8_t head[54] = {'B', 'M'};
    auto put32 = [&head](int at, uint32_t v) { std::memcpy(head + at, &v, 4); };
    put32(2, 54 + pixels);
    put32(10, 54);
    put32(14, 40);
    put32(18, kWidth);
    put32(22, kHeight);
    head[26] = 1;
    head[28] = 24;
    put32(34, pixels);
    put32(38, 3780);
    put32(42, 3780);
    std::fwrite(head, 1, 54, f);
    std::vector<uint8_t> row(rowLength, 0);
    for (int y = kHeight - 1; y >= 0; y--) {
        const uint8_t* src = &bits[static_cast<size_t>(y) * kWidth * 4];
        for (int x = 0; x < kWidth; x++)
            std::memcpy(&row[x * 3], src + x * 4, 3);
        std::fwrite(row.data(), 1, rowLength, f);
    }
    return std::fclose(f) == 0;
}

void BM_DirectPeer(benchmark::State& state) {
    const auto& bits = Snapshot();
    bool png = state.range(0) == 1;
    std::string path = TempPath(png ? "peer.png" : "peer.bmp");
    for (auto _ : state) {
        if (!(png ? LibpngDirect(path, bits) : StdioBmp(path, bits)))
            state.SkipWithError("peer failed");
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    state.counters["bytes"] = static_cast<double>(std::ftell(f));
    std::fclose(f);
    std::remove(path.c_str());
}

std::string ReadAll(const std::string& path) {
    std::string data;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            data.append(buffer, n);
        std::fclose(f);
    }
    return data;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename F> double Seconds(F&& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Ours and the peer in turn, so that a busy machine slows both alike; the counter "ratio" is
// the median of ours over the median of the peer's.
void BM_SideBySide(benchmark::State& state) {
    const auto& bits = Snapshot();
    DeviceBitmap bm{kWidth, kHeight, kWidth * 4, 32, bits.data()};
    int format = static_cast<int>(state.range(0));
    bool png = format == 1;
    std::string ours = TempPath(png ? "side_ours.png" : "side_ours.bmp");
    std::string peer = TempPath(png ? "side_peer.png" : "side_peer.bmp");
    std::vector<double> oursTimes, peerTimes;
    for (auto _ : state) {
        oursTimes.push_back(Seconds([&] { SaveBitmapAsImage(ours, format, bm); }));
        peerTimes.push_back(
            Seconds([&] { png ? LibpngDirect(peer, bits) : StdioBmp(peer, bits); }));
    }
    state.counters["ratio"] = Median(oursTimes) / Median(peerTimes);
    // The fastest runs are the ones least disturbed by the rest of the machine.
    state.counters["ratio_min"] = *std::min_element(oursTimes.begin(), oursTimes.end()) /
                                  *std::min_element(peerTimes.begin(), peerTimes.end());
    // 1 when both wrote the same file, byte for byte.
    state.counters["same_bytes"] = ReadAll(ours) == ReadAll(peer);
    std::remove(ours.c_str());
    std::remove(peer.c_str());
}

} // namespace

// Argument: 1 = PNG, 0 = BMP.
BENCHMARK(BM_SaveBitmapAsImage)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectPeer)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_SideBySide)->Arg(1)->Arg(0)->Iterations(21)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
