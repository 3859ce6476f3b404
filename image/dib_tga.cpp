#include <vector>

#include "image/dib_codecs.h"
#include "image/dib_write.h"

bool CDibImageTGA::Encode(CDibStream* stream) {
    if (!CanEncodeTo(stream))
        return false;
    uint32_t bits = m_picture.BitsPerPixel();
    if (bits != 8 && bits != 24) {
        SetLastError("Bit depth must be 8 or 24");
        return false;
    }
    // The header holds 16-bit sizes; a larger picture cannot be described.
    if (m_picture.Width() > 0xFFFF || m_picture.Height() > 0xFFFF) {
        SetLastError("Image too large for TGA");
        return false;
    }
    bool alpha = bits == 24 && m_picture.HasAlpha();
    DibWriter out(stream);
    out.U8(0);                                // id length
    out.U8(m_picture.PaletteCount() ? 1 : 0); // colour-map type
    out.U8(bits == 8 ? 1 : 2);                // colour-mapped or true colour
    out.Le16(0);                              // colour-map start
    out.Le16(bits == 8 ? 256 : 0);            // colour-map length
    out.U8(bits == 8 ? 24 : 0);               // colour-map entry size
    out.Le16(0);                              // X origin
    out.Le16(0);                              // Y origin
    out.Le16(static_cast<uint16_t>(m_picture.Width()));
    out.Le16(static_cast<uint16_t>(m_picture.Height()));
    out.U8(alpha ? 32 : static_cast<uint8_t>(bits));
    out.U8(0); // descriptor: rows bottom-up
    if (bits == 8) {
        for (uint32_t i = 0; i < 256; i++) {
            RGBQUAD c = m_picture.PaletteEntry(i);
            out.U8(c.rgbBlue);
            out.U8(c.rgbGreen);
            out.U8(c.rgbRed);
        }
    }
    std::vector<uint8_t> row(static_cast<size_t>(m_picture.Width()) * 4);
    for (uint32_t y = 0; y < m_picture.Height() && out.Ok(); y++) {
        const uint8_t* src = m_picture.RowPointer(y);
        if (alpha) {
            for (uint32_t x = 0; x < m_picture.Width(); x++) {
                row[x * 4] = src[x * 3];
                row[x * 4 + 1] = src[x * 3 + 1];
                row[x * 4 + 2] = src[x * 3 + 2];
                row[x * 4 + 3] = m_picture.AlphaAt(x, y);
            }
            out.Bytes(row.data(), static_cast<size_t>(m_picture.Width()) * 4);
        } else {
            out.Bytes(src, static_cast<size_t>(m_picture.Width()) * (bits / 8));
        }
    }
    if (!out.Ok()) {
        SetLastError("Write Error in TGA file");
        return false;
    }
    return true;
}
