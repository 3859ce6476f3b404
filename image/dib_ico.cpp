#include <vector>

#include "image/dib_codecs.h"
#include "image/dib_write.h"

namespace {

constexpr uint32_t kIconHeaders = 6 + 16; // icon header and one directory entry

// The icon's one directory entry; its image follows the headers.
void WriteDirectoryEntry(DibWriter& out, uint32_t width, uint32_t height, uint32_t colours,
                         uint32_t bits, uint32_t imageBytes) {
    out.U8(static_cast<uint8_t>(width));
    out.U8(static_cast<uint8_t>(height));
    out.U8(static_cast<uint8_t>(colours));
    out.U8(0);
    out.Le16(0);
    out.Le16(static_cast<uint16_t>(bits));
    out.Le32(imageBytes);
    out.Le32(kIconHeaders);
}

} // namespace

bool CDibImageICO::Encode(CDibStream* stream) {
    if (!CanEncodeTo(stream))
        return false;
    uint32_t bits = m_picture.BitsPerPixel();
    if (!(bits == 24 || (bits <= 8 && m_picture.PaletteCount())))
        return false;
    uint32_t width = m_picture.Width(), height = m_picture.Height();
    bool alpha32 = m_picture.HasAlpha() && !m_picture.PaletteCount();
    uint32_t entryBits = alpha32 ? 32 : bits;
    DibWriter out(stream);
    out.Le16(0);
    out.Le16(1);
    out.Le16(1);

    if (width > 255 || height > 255) {
        CDibMemStream png;
        CDibImagePNG encoder(m_picture);
        if (!encoder.Encode(&png)) {
            if (encoder.LastError()[0] != '\0')
                SetLastError(encoder.LastError());
            return false;
        }
        uint32_t size = static_cast<uint32_t>(png.Size());
        WriteDirectoryEntry(out, 0, 0, m_picture.PaletteCount(), entryBits,
                            size); // sizes in the PNG
        out.Bytes(png.Buffer(), size);
        m_nextOffset = kIconHeaders + size;
        if (!out.Ok())
            SetLastError("Write Error in ICO file");
        return out.Ok();
    }

    uint32_t pixelBytes = alpha32 ? width * 4 * height : m_picture.Header().biSizeImage;
    uint32_t maskRow = (width + 31) / 32 * 4;
    uint32_t maskBytes = maskRow * height;
    uint32_t size = 40 + m_picture.PaletteBytes() + pixelBytes + maskBytes;
    WriteDirectoryEntry(out, width, height, m_picture.PaletteCount(), entryBits, size);

    out.Le32(40);
    out.Le32(width);
    out.Le32(height * 2);
    out.Le16(1);
    out.Le16(static_cast<uint16_t>(entryBits));
    out.Le32(0);
    out.Le32(pixelBytes);
    out.Fill(0, 16);
    // The transparent entry is written as zero; the shared palette itself is left alone.
    for (uint32_t i = 0; i < m_picture.PaletteCount(); i++) {
        RGBQUAD c = m_picture.PaletteEntry(i);
        if (static_cast<int32_t>(i) == m_picture.Info().nBkgndIndex)
            c = RGBQUAD{0, 0, 0, 0};
        out.Bytes(&c, 4);
    }
    if (alpha32) {
        std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
        for (uint32_t y = 0; y < height; y++) {
            const uint8_t* src = m_picture.RowPointer(y);
            for (uint32_t x = 0; x < width; x++) {
                row[x * 4] = src[x * 3];
                row[x * 4 + 1] = src[x * 3 + 1];
                row[x * 4 + 2] = src[x * 3 + 2];
                row[x * 4 + 3] = m_picture.AlphaAt(x, y);
            }
            out.Bytes(row.data(), row.size());
        }
    } else {
        out.Bytes(m_picture.Info().pImage, m_picture.Header().biSizeImage);
    }

    bool transparent = m_picture.Info().nBkgndIndex >= 0;
    RGBQUAD key = m_picture.TransparentColor();
    bool paletteAlpha = m_picture.Info().bAlphaPaletteEnabled && m_picture.PaletteCount();
    std::vector<uint8_t> mask(maskRow);
    for (uint32_t y = 0; y < height; y++) {
        std::fill(mask.begin(), mask.end(), 0);
        for (uint32_t x = 0; x < width; x++) {
            bool clear = m_picture.HasAlpha() && m_picture.AlphaAt(x, y) == 0;
            RGBQUAD c =
                m_picture.PixelColorAt(static_cast<int32_t>(x), static_cast<int32_t>(y), false);
            if (paletteAlpha && m_picture
                                        .PaletteEntry(m_picture.PixelIndexAtUnchecked(
                                            static_cast<int32_t>(x), static_cast<int32_t>(y)))
                                        .rgbReserved == 0)
                clear = true;
            if (transparent && c.rgbBlue == key.rgbBlue && c.rgbGreen == key.rgbGreen &&
                c.rgbRed == key.rgbRed)
                clear = true;
            if (clear)
                mask[x / 8] |= static_cast<uint8_t>(0x80 >> (x & 7));
        }
        out.Bytes(mask.data(), mask.size());
    }
    m_nextOffset = kIconHeaders + size;
    if (!out.Ok()) {
        SetLastError("Write Error in ICO file");
        return false;
    }
    return true;
}
