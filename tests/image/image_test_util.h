#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "image/dib_image.h"
#include "tests/support/test_support.h"

namespace image_test {

// Decoded picture: RGBA bytes, top row first.
struct Rgba {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
    uint32_t At(uint32_t x, uint32_t y) const { // 0xRRGGBBAA
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
};

// Encodes into memory through the image's own dispatch.
inline std::string EncodeToString(CDibImage& image, uint32_t type, bool* ok = nullptr) {
    CDibMemStream stream;
    bool result = image.Encode(&stream, type);
    if (ok)
        *ok = result;
    return std::string(reinterpret_cast<const char*>(stream.Buffer()),
                       static_cast<size_t>(stream.Size()));
}

// A picture with a distinct colour at every pixel: (x*40+y, y*50+x, x^y*30) in red, green, blue.
inline uint32_t TestColour(uint32_t x, uint32_t y) {
    uint8_t r = static_cast<uint8_t>(x * 40 + y), g = static_cast<uint8_t>(y * 50 + x),
            b = static_cast<uint8_t>((x ^ y) * 30);
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

// A 24-bit image whose picture row ty (top = 0) pixel x has TestColour(x, ty).
inline void Fill24(CDibImage& image, uint32_t width, uint32_t height) {
    image.Create(width, height, 24, DIB_FORMAT_BMP);
    for (uint32_t ty = 0; ty < height; ty++) {
        uint8_t* row = image.RowPointer(height - 1 - ty);
        for (uint32_t x = 0; x < width; x++) {
            uint32_t c = TestColour(x, ty);
            row[x * 3] = c & 0xFF;
            row[x * 3 + 1] = (c >> 8) & 0xFF;
            row[x * 3 + 2] = (c >> 16) & 0xFF;
        }
    }
}

// Palette entry i is (i*7, 255-i, i*3) in red, green, blue (entries above 255 unused).
inline RGBQUAD TestPaletteColour(uint32_t i) {
    return RGBQUAD{static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i),
                   static_cast<uint8_t>(i * 7), 0};
}

inline uint8_t TestIndex(uint32_t x, uint32_t ty, uint32_t entries) {
    return static_cast<uint8_t>((x * 3 + ty * 5) % entries);
}

inline void FillPalette(CDibImage& image, uint32_t width, uint32_t height, uint32_t bits) {
    image.Create(width, height, bits, DIB_FORMAT_BMP);
    uint32_t entries = image.PaletteCount();
    for (uint32_t i = 0; i < entries; i++)
        image.SetPaletteEntry(i, TestPaletteColour(i));
    for (uint32_t ty = 0; ty < height; ty++)
        for (uint32_t x = 0; x < width; x++)
            image.SetPixelIndexAt(x, height - 1 - ty, TestIndex(x, ty, entries));
}

inline uint32_t Rgb(RGBQUAD c) {
    return (uint32_t(c.rgbRed) << 16) | (uint32_t(c.rgbGreen) << 8) | c.rgbBlue;
}

// ImageMagick's decoding of a file: "WxH" and RGBA pixels (first frame).
inline Rgba DecodeWithMagick(const std::string& path, const std::string& prefix = "") {
    Rgba r;
    std::string dims = testing_support::CommandOutput("identify -format '%w %h\\n' '" + prefix +
                                                      path + "' 2>/dev/null | head -1");
    if (std::sscanf(dims.c_str(), "%u %u", &r.width, &r.height) != 2)
        return Rgba{};
    std::string bytes = testing_support::CommandOutput(
        "/usr/bin/convert '" + prefix + path + "[0]' -auto-orient -depth 8 rgba:- 2>/dev/null");
    r.pixels.assign(bytes.begin(), bytes.end());
    return r;
}

} // namespace image_test
