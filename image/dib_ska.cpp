#include <vector>

#include "image/dib_codecs.h"
#include "image/dib_write.h"

// Images below 8 bits are written as their 8-bit promotion: one index byte per pixel. The
// promotion is done row by row here, since a codec object never owns the pixels it shares.
bool CDibImageSKA::Encode(CDibStream* stream) {
    if (!CanEncodeTo(stream))
        return false;
    if (BitsPerPixel() > 8) {
        SetLastError("SKA Images must be 8 bit or less");
        return false;
    }
    if (Width() > 0xFFFF || Height() > 0xFFFF) {
        SetLastError("Image too large for SKA");
        return false;
    }
    DibWriter out(stream);
    out.Le16(static_cast<uint16_t>(Width()));
    out.Le16(static_cast<uint16_t>(Height()));
    const uint8_t tail[5] = {3, 0, 0, 0, 1};
    out.Bytes(tail, sizeof tail);
    for (uint32_t i = 0; i < 256; i++) {
        RGBQUAD c = PaletteEntry(i); // 0 beyond the palette
        out.U8(c.rgbRed);
        out.U8(c.rgbGreen);
        out.U8(c.rgbBlue);
    }
    std::vector<uint8_t> row(Width());
    for (int32_t y = static_cast<int32_t>(Height()) - 1; y >= 0 && out.Ok(); y--) {
        for (uint32_t x = 0; x < Width(); x++)
            row[x] = PixelIndexAtUnchecked(static_cast<int32_t>(x), y);
        out.Bytes(row.data(), row.size());
    }
    if (!out.Ok()) {
        SetLastError("Write Error in SKA file");
        return false;
    }
    return true;
}
