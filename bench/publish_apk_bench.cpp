// The APK build's own step against a named peer: encoding the launcher icon (EncodeIconPng) vs
// libpng's simplified writer. (Unpacking, repacking and signing are Debian's apktool and signapk.)
#include <benchmark/benchmark.h>
#include <png.h>

#include <string>

#include "project/core/apk_icon.h"

namespace {

LauncherIcon Icon() {
    LauncherIcon icon;
    icon.width = icon.height = 96;
    for (int i = 0; i < 96 * 96 * 4; ++i)
        icon.rgba.push_back(static_cast<std::uint8_t>((i * 7) ^ (i >> 9)));
    return icon;
}

void BM_EncodeIcon_Ours(benchmark::State& state) {
    LauncherIcon icon = Icon();
    std::string png;
    for (auto _ : state) {
        EncodeIconPng(icon, &png);
        benchmark::DoNotOptimize(png.data());
    }
}
BENCHMARK(BM_EncodeIcon_Ours);

void BM_EncodeIcon_LibpngSimplifiedPeer(benchmark::State& state) {
    LauncherIcon icon = Icon();
    std::string png(1 << 20, '\0');
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = 96;
        image.height = 96;
        image.format = PNG_FORMAT_RGBA;
        png_alloc_size_t size = png.size();
        png_image_write_to_memory(&image, png.data(), &size, 0, icon.rgba.data(), 0, nullptr);
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_EncodeIcon_LibpngSimplifiedPeer);

} // namespace

BENCHMARK_MAIN();
