#pragma once

// Pixels as the screen tools read them: rows of 3 or 4 bytes per pixel, bytes blue, green, red
// (and a fourth byte that is left alone). This is the layout of 24- and 32-bit device-independent
// bitmaps, of screen clips and of a 32-bit 0x00RRGGBB word array on a little-endian machine.

#include <cstddef>
#include <cstdint>
#include <vector>

// Whether a picture of this size may be held: both sides and the pixel count have limits, so
// that a picture is refused rather than risking an allocation that cannot succeed.
bool PictureSizeFits(long long width, long long height);
constexpr int kMaxPictureSide = 1 << 15;
constexpr long long kMaxPicturePixels = 1LL << 26;

// A view of someone else's pixels. stride is the byte distance from one row to the next one
// down; it is negative for bottom-up bitmaps (top then points at the last row in memory).
struct BgrView {
    uint8_t* top = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 4;
    ptrdiff_t stride = 0;

    bool IsValid() const;
    uint8_t* Row(int y) const { return top + static_cast<ptrdiff_t>(y) * stride; }
};

// Pixels owned in one block, top-down, rows packed without padding.
struct BgrImage {
    int width = 0;
    int height = 0;
    int bytesPerPixel = 4;
    std::vector<uint8_t> bits;

    // Black, all bytes 0. False (image left empty) for a bad size or when memory is short.
    bool Create(int width, int height, int bytesPerPixel);
    BgrView View();
    size_t Stride() const { return static_cast<size_t>(width) * bytesPerPixel; }
};

// Copies a view into an owned image of the same layout. False for an invalid view or when
// memory is short.
bool CopyPixels(const BgrView& source, BgrImage* out);

// Top-down rows of red, green, blue bytes (a wxImage's data) as a 32-bit image with the fourth
// byte 0. False for a bad size or when memory is short.
bool CopyRgbPixels(const uint8_t* rgb, int width, int height, BgrImage* out);

// The colour of a pixel as a 0x00BBGGRR value (the pick list's layout); 0xFFFFFFFF outside the
// view.
uint32_t PixelColor(const BgrView& view, int x, int y);
