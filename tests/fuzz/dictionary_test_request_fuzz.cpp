// The dictionary test's requests reach the stand-in's own process from whoever can reach its
// command port: any parameter text with any dictionary must be answered within the work budget,
// without reading out of bounds, and with a reply of the form the IDE reads.
//
// Input: a first byte choosing recognition (even) or finding a text (odd), the parameter text up
// to the first NUL, the dictionary's bytes after it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "agent/core/text_recognition.h"

namespace {

// A small screen with a few white strokes, so that glyphs can be found on it.
const BgrImage& Screen() {
    static const BgrImage screen = [] {
        BgrImage made;
        made.Create(48, 24, 4);
        for (int y = 0; y < made.height; ++y)
            for (int x = 0; x < made.width; ++x)
                if ((x % 7 < 2 && y % 5 != 4) || (y % 6 == 0 && x % 11 < 6))
                    for (int c = 0; c < 3; ++c)
                        made.bits[made.Stride() * y + x * 4 + c] = 255;
        return made;
    }();
    return screen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t split = rest.find('\0');
    std::string_view parameters = rest.substr(0, split);
    std::string_view dictionary =
        split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);
    BgrImage screen = Screen();
    std::string reply, note;
    if (data[0] & 1) {
        AnswerFindTextRequest(parameters, dictionary, screen.View(), &reply, &note);
        int x = 0, y = 0, index = 0;
        char end = 0;
        if (std::sscanf(reply.c_str(), "%d,%d,%d%c", &x, &y, &index, &end) != 3)
            __builtin_trap();
        if (index >= 0 && (x < 0 || y < 0 || x >= screen.width || y >= screen.height))
            __builtin_trap();
    } else {
        AnswerOcrRequest(parameters, dictionary, screen.View(), &reply, &note);
        if (!note.empty() && !reply.empty())
            __builtin_trap();
    }
    return 0;
}
