// Binarising and glyph cutting of a full-HD screenshot, and reading and writing a 5,000-line
// dictionary, each against the plain way of doing it: a per-pixel loop over the colour items, the
// recursive fill with a picture-sized glyph mask per glyph, and getline/fprintf.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "snaptools/core/binarize.h"
#include "snaptools/core/dict_file.h"
#include "snaptools/core/glyph_code.h"
#include "tests/snaptools/core/reference_glyph_cut.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
const char kColorText[] = "0000FF-080808|FFFFFF-040404|00FF00";

// A screenshot-like picture: noisy panels with rows of small glyphs in near-red and near-white.
const BgrImage& Screenshot() {
    static const BgrImage image = [] {
        BgrImage img;
        img.Create(kWidth, kHeight, 4);
        std::mt19937 random(5);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = img.bits.data() + (static_cast<size_t>(y) * kWidth + x) * 4;
                int panel = (x / 240 + y / 180) % 3;
                p[0] = static_cast<uint8_t>(40 + panel * 50 + random() % 8);
                p[1] = static_cast<uint8_t>(60 + panel * 30 + random() % 8);
                p[2] = static_cast<uint8_t>(80 + random() % 8);
                p[3] = 255;
            }
        }
        std::vector<std::vector<uint8_t>> shapes(40, std::vector<uint8_t>(8 * 12));
        for (auto& shape : shapes) {
            for (auto& dot : shape)
                dot = random() % 3 != 0;
        }
        for (int gy = 20; gy + 12 < kHeight; gy += 30) {
            for (int gx = 10; gx + 8 < kWidth; gx += 14) {
                const auto& shape = shapes[random() % shapes.size()];
                bool red = random() % 2;
                for (int y = 0; y < 12; ++y) {
                    for (int x = 0; x < 8; ++x) {
                        if (!shape[y * 8 + x])
                            continue;
                        uint8_t* p =
                            img.bits.data() + (static_cast<size_t>(gy + y) * kWidth + gx + x) * 4;
                        int jitter = static_cast<int>(random() % 5);
                        p[0] = static_cast<uint8_t>(red ? jitter : 252 + jitter % 4);
                        p[1] = static_cast<uint8_t>(red ? jitter : 252 + jitter % 4);
                        p[2] = static_cast<uint8_t>(red ? 255 - jitter : 252 + jitter % 4);
                    }
                }
            }
        }
        return img;
    }();
    return image;
}

// The peer: items compared one after another for every pixel, columns outside, rows inside.
void PlainBinarize(BgrImage* image, const std::vector<ColorItem>& items) {
    for (int x = 0; x < image->width; ++x) {
        for (int y = 0; y < image->height; ++y) {
            uint8_t* p = image->bits.data() + (static_cast<size_t>(y) * image->width + x) * 4;
            bool match = false;
            for (const ColorItem& item : items) {
                if (std::abs(p[0] - static_cast<int>(item.color >> 16 & 0xFF)) <=
                        static_cast<int>(item.offset >> 16 & 0xFF) &&
                    std::abs(p[1] - static_cast<int>(item.color >> 8 & 0xFF)) <=
                        static_cast<int>(item.offset >> 8 & 0xFF) &&
                    std::abs(p[2] - static_cast<int>(item.color & 0xFF)) <=
                        static_cast<int>(item.offset & 0xFF)) {
                    match = true;
                    break;
                }
            }
            p[0] = p[1] = p[2] = match ? 255 : 0;
        }
    }
}

// The peer's cutter: the recursive fill with a glyph mask of the picture's size cleared per glyph.
int PlainExtract(const BgrImage& image, int rowGap, int colGap, std::vector<GlyphCode>* codes) {
    std::vector<uint8_t> mask(static_cast<size_t>(image.width) * image.height);
    for (size_t i = 0; i < mask.size(); ++i) {
        const uint8_t* p = image.bits.data() + i * 4;
        mask[i] = p[0] == 255 && p[1] == 255 && p[2] == 255;
    }
    *codes = ReferenceExtract(std::move(mask), image.width, image.height, rowGap, colGap);
    return static_cast<int>(codes->size());
}

void BM_Binarize_Quobin(benchmark::State& state) {
    BgrImage source = Screenshot();
    BgrImage out;
    for (auto _ : state) {
        Binarize(source.View(), kColorText, &out);
        benchmark::DoNotOptimize(out.bits.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_Binarize_Quobin)->Unit(benchmark::kMillisecond);

void BM_Binarize_PlainLoop(benchmark::State& state) {
    std::vector<ColorItem> items = ParseColorText(kColorText);
    for (auto _ : state) {
        BgrImage out = Screenshot();
        PlainBinarize(&out, items);
        benchmark::DoNotOptimize(out.bits.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_Binarize_PlainLoop)->Unit(benchmark::kMillisecond);

void BM_BinarizeAndCode_Quobin(benchmark::State& state) {
    BgrImage source = Screenshot();
    BgrImage out;
    size_t glyphs = 0;
    for (auto _ : state) {
        Binarize(source.View(), kColorText, &out);
        std::vector<GlyphCode> codes;
        ExtractGlyphs(out.View(), 1, 1, &codes);
        glyphs = codes.size();
    }
    state.counters["codes"] = static_cast<double>(glyphs);
}
BENCHMARK(BM_BinarizeAndCode_Quobin)->Unit(benchmark::kMillisecond);

void BM_BinarizeAndCode_PlainLoop(benchmark::State& state) {
    std::vector<ColorItem> items = ParseColorText(kColorText);
    size_t glyphs = 0;
    for (auto _ : state) {
        BgrImage out = Screenshot();
        PlainBinarize(&out, items);
        std::vector<GlyphCode> codes;
        PlainExtract(out, 1, 1, &codes);
        glyphs = codes.size();
    }
    state.counters["codes"] = static_cast<double>(glyphs);
}
BENCHMARK(BM_BinarizeAndCode_PlainLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

// A 5,000-line dictionary with texts in GBK.
const std::string& DictPath() {
    static const std::string path = [] {
        std::string p = (std::filesystem::temp_directory_path() / "quobin_dict_bench.txt").string();
        GlyphDict dict;
        std::mt19937 random(9);
        const char* texts[] = {"A", "中", "文字", "7", "确定"};
        while (dict.size() < 5000) {
            std::vector<uint8_t> mask(12 * 16);
            for (auto& m : mask)
                m = random() % 2;
            mask.back() = 1;
            dict[EncodeGlyph(GlyphBox{0, 0, 11, 15}, mask.data(), 12)] = texts[random() % 5];
        }
        SaveDictFile(p, dict);
        return p;
    }();
    return path;
}

void BM_DictRead_Quobin(benchmark::State& state) {
    const std::string& path = DictPath();
    for (auto _ : state) {
        GlyphDict dict;
        LoadDictFile(path, &dict);
        benchmark::DoNotOptimize(dict.size());
    }
}
BENCHMARK(BM_DictRead_Quobin)->Unit(benchmark::kMicrosecond);

// The peer: getline, trim, split at "$", no validation and no text conversion.
void BM_DictRead_Getline(benchmark::State& state) {
    const std::string& path = DictPath();
    for (auto _ : state) {
        std::map<std::string, std::string> dict;
        std::ifstream in(path, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
                line.pop_back();
            size_t dollars = std::count(line.begin(), line.end(), '$');
            if (dollars == 4) {
                size_t cut = line.find('$');
                dict[line.substr(cut + 1)] = line.substr(0, cut);
            } else {
                dict[line] = "";
            }
        }
        benchmark::DoNotOptimize(dict.size());
    }
}
BENCHMARK(BM_DictRead_Getline)->Unit(benchmark::kMicrosecond);

void BM_DictWrite_Quobin(benchmark::State& state) {
    GlyphDict dict;
    LoadDictFile(DictPath(), &dict);
    std::string out = DictPath() + ".out";
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveDictFile(out, dict));
    std::remove(out.c_str());
}
BENCHMARK(BM_DictWrite_Quobin)->Unit(benchmark::kMicrosecond);

// The peer: fprintf of each line into the file in place (neither atomic nor checked).
void BM_DictWrite_Fprintf(benchmark::State& state) {
    std::map<std::string, std::string> dict;
    {
        GlyphDict loaded;
        LoadDictFile(DictPath(), &loaded);
        dict.insert(loaded.begin(), loaded.end());
    }
    std::string out = DictPath() + ".peer";
    for (auto _ : state) {
        FILE* f = std::fopen(out.c_str(), "wb");
        for (const auto& [code, text] : dict) {
            if (text.empty())
                std::fprintf(f, "%s\r\n", code.c_str());
            else
                std::fprintf(f, "%s$%s\r\n", text.c_str(), code.c_str());
        }
        std::fclose(f);
    }
    std::remove(out.c_str());
}
BENCHMARK(BM_DictWrite_Fprintf)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
