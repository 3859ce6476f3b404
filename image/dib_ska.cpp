#include <vector>

#include "image/dib_codecs.h"
#include "image/dib_write.h"

// Images below 8 bits are written as their 8-bit promotion: one index byte per pixel. The
// promotion is done row by row here, since a codec object never owns the pixels it shares.
bool CDibImageSKA::Encode(CDibStream* stream) {
    if (!CanEncodeTo(stream))
        return false;
    if (m_picture.BitsPerPixel() > 8) {
        SetLastError("SKA Images must be 8 bit or less");
        return false;
    }
    if (m_picture.Width() > 0xFFFF || m_picture.Height() > 0xFFFF) {
        SetLastError("Image too large for SKA");
        return false;
    }
    DibWriter out(stream);
    out.Le16(static_cast<uint16_t>(m_picture.Width()));
    out.Le16(static_cast<uint16_t>(m_picture.Height()));
    const uint8_t tail[5] = {3, 0, 0, 0, 1};
    out.Bytes(tail, sizeof tail);
    for (uint32_t i = 0; i < 256; i++) {
        RGBQUAD c = m_picture.PaletteEntry(i); // 0 beyond the palette
        out.U8(c.rgbRed);
        out.U8(c.rgbGreen);
        out.U8(c.rgbBlue);
    }
    std::vector<uint8_t> row(m_picture.Width());
    for (int32_t y = static_cast<int32_t>(m_picture.Height()) - 1; y >= 0 && out.Ok(); y--) {
        for (uint32_t x = 0; x < m_picture.Width(); x++)
            row[x] = m_picture.PixelIndexAtUnchecked(static_cast<int32_t>(x), y);
        out.Bytes(row.data(), row.size());
    }
    if (!out.Ok()) {
        SetLastError("Write Error in SKA file");
        return false;
    }
    return true;
}
