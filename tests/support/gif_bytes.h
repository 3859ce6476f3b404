#pragma once

// GIF files made byte by byte for the picture tests: a logical screen with a two-colour table and
// frames at any place and size. A frame's pixels are written as LZW literals only (a clear code
// before every second literal, so the code width never grows); a frame without pixels holds just
// a clear and an end code, as a bomb does.

#include <cstdint>
#include <string>
#include <vector>

namespace gif_test {

struct Frame {
    int left = 0, top = 0, width = 0, height = 0;
    bool pixels = true;        // false: no pixel data at all
    bool localColours = false; // a colour table of the frame's own
};

inline std::string Le16(int v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

// The frame's LZW data in sub-blocks, the terminating empty block included.
inline std::string FrameData(const Frame& frame) {
    constexpr int kClear = 4, kEnd = 5, kWidth = 3; // minimum code size 2
    std::vector<int> codes{kClear};
    if (frame.pixels) {
        const long long count = static_cast<long long>(frame.width) * frame.height;
        for (long long i = 0; i < count; ++i) {
            if (i > 0 && i % 2 == 0)
                codes.push_back(kClear);
            codes.push_back(static_cast<int>((i / frame.width + i % frame.width) % 2));
        }
    }
    codes.push_back(kEnd);
    std::string bytes;
    uint32_t bits = 0;
    int held = 0;
    for (int code : codes) {
        bits |= static_cast<uint32_t>(code) << held;
        held += kWidth;
        while (held >= 8) {
            bytes += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            held -= 8;
        }
    }
    if (held > 0)
        bytes += static_cast<char>(bits & 0xFF);
    std::string out(1, '\x02'); // minimum code size
    for (size_t at = 0; at < bytes.size(); at += 255) {
        const std::string block = bytes.substr(at, 255);
        out += static_cast<char>(block.size());
        out += block;
    }
    return out + '\0';
}

inline std::string ColourTable() {
    return std::string("\x00\x00\x00\xFF\xFF\xFF", 6); // black, white
}

// The header and screen, each frame after a graphic-control extension, then the trailer.
inline std::string Gif(int screenWidth, int screenHeight, const std::vector<Frame>& frames) {
    std::string out = "GIF89a" + Le16(screenWidth) + Le16(screenHeight) + "\x80" + '\0' + '\0';
    out += ColourTable();
    for (const Frame& f : frames) {
        out += std::string("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8); // delay 10, then the end
        out += '\x2C' + Le16(f.left) + Le16(f.top) + Le16(f.width) + Le16(f.height);
        out += f.localColours ? '\x80' : '\0';
        if (f.localColours)
            out += ColourTable();
        out += FrameData(f);
    }
    return out + ';';
}

} // namespace gif_test
