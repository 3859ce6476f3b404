// The APK build's own steps against named peers:
// - unpacking the template with the Java stand-in "apkunpkg.jar" vs Info-ZIP's "unzip";
// - encoding the launcher icon (EncodeIconPng) vs libpng's simplified writer.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/core/run_command.h"
#include "project/core/apk_icon.h"
#include "project/core/apk_tools.h"

namespace fs = std::filesystem;

namespace {

const std::string kProgram = std::string(QUOBIN_PROGRAM_DIR) + "/";

std::string BenchFolder() {
    std::string folder = (fs::temp_directory_path() / "quobin-publish-bench").string();
    fs::create_directories(folder);
    return folder;
}

void BM_UnpackTemplate_JavaStandIn(benchmark::State& state) {
    PublishPaths paths;
    paths.programFolder = kProgram;
    paths.jreFolder = kProgram + "jre";
    paths.templateApk = kProgram + "apk/app.apk";
    paths.workFolder = BenchFolder();
    if (!fs::exists(kProgram + "tools/apkunpkg.jar")) {
        state.SkipWithError("the Java tools were not built");
        return;
    }
    for (auto _ : state)
        if (!RunJavaTool(paths, ApkUnpackArgs(paths)).ok)
            state.SkipWithError("apkunpkg failed");
}
BENCHMARK(BM_UnpackTemplate_JavaStandIn)->Unit(benchmark::kMillisecond);

void BM_UnpackTemplate_UnzipPeer(benchmark::State& state) {
    std::string out = BenchFolder() + "/unzip";
    for (auto _ : state) {
        CommandResult r = RunCommand("unzip", {"-o", "-q", kProgram + "apk/app.apk", "-d", out});
        if (r.outcome != RunOutcome::Exited || r.exitCode != 0)
            state.SkipWithError("unzip failed");
    }
}
BENCHMARK(BM_UnpackTemplate_UnzipPeer)->Unit(benchmark::kMillisecond);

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
