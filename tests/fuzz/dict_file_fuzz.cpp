// Dictionary files come from other people. Whatever loads must write back, load again to the
// same dictionary, and decode or refuse every line without reading out of bounds.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "snaptools/core/dict_file.h"
#include "snaptools/core/glyph_code.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    GlyphDict dict;
    DictLoadResult result = ParseDictBytes(bytes, &dict);
    if (!result.ok()) {
        if (!dict.empty())
            __builtin_trap();
        return 0;
    }
    for (const auto& [code, text] : dict) {
        GlyphMatrix glyph;
        if (DecodeGlyph(MakeDictLine(code, text), &glyph)) {
            if (glyph.width <= 0 || glyph.height <= 0 ||
                glyph.dots.size() != static_cast<size_t>(glyph.width) * glyph.height)
                __builtin_trap();
            // Drawing is bounded by the decoded size; keep the fuzzer's memory small.
            if (glyph.dots.size() <= 4096) {
                BgrImage pixels;
                GlyphToPixels(glyph, &pixels);
            }
        }
    }
    // Whatever loads can be saved again and reads back as itself.
    std::string written;
    if (!FormatDictBytes(dict, &written))
        __builtin_trap();
    GlyphDict again;
    if (!ParseDictBytes(written, &again).ok() || again != dict)
        __builtin_trap();
    std::string rewritten;
    if (!FormatDictBytes(again, &rewritten) || rewritten != written)
        __builtin_trap();
    // The same bytes as a single line, the way the editor parses a selected list line.
    GlyphCode code;
    std::string text;
    std::string line(bytes.substr(0, 4096));
    if (ParseDictLine(line, &code, &text)) {
        GlyphMatrix glyph;
        DecodeGlyph(line, &glyph);
    }
    return 0;
}
