#include <vector>

#include "image/dib_codecs.h"
#include "image/dib_write.h"

namespace {

// WBMP multi-byte integer: 7 bits per byte, most significant group first, high bit = more.
void WriteMultiByte(DibWriter& out, uint32_t value) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = value & 0x7F;
        value >>= 7;
    } while (value);
    while (n > 1)
        out.U8(static_cast<uint8_t>(groups[--n] | 0x80));
    out.U8(groups[0]);
}

} // namespace

bool CDibImageWBMP::Encode(CDibStream* stream) {
    if (!CanEncodeTo(stream))
        return false;
    if (m_picture.BitsPerPixel() != 1) {
        SetLastError("Can't save this image as WBMP");
        return false;
    }
    DibWriter out(stream);
    WriteMultiByte(out, 0); // type 0
    out.U8(0);              // fixed header
    WriteMultiByte(out, m_picture.Width());
    WriteMultiByte(out, m_picture.Height());
    // A set bit is white: a palette whose first entry is the brighter is written inverted.
    const bool invert = CompareLuminance(m_picture.PaletteEntry(0), m_picture.PaletteEntry(1)) < 0;
    const size_t rowBytes = (m_picture.Width() + 7) / 8;
    const uint8_t lastMask = static_cast<uint8_t>(0xFF00 >> (((m_picture.Width() - 1) & 7) + 1));
    std::vector<uint8_t> row(rowBytes);
    for (int32_t y = static_cast<int32_t>(m_picture.Height()) - 1; y >= 0 && out.Ok(); y--) {
        const uint8_t* src = m_picture.RowPointer(static_cast<uint32_t>(y));
        for (size_t i = 0; i < rowBytes; i++)
            row[i] = invert ? static_cast<uint8_t>(~src[i]) : src[i];
        row[rowBytes - 1] &= lastMask; // the bits past the last pixel are 0
        out.Bytes(row.data(), rowBytes);
    }
    if (!out.Ok()) {
        SetLastError("Write Error in WBMP file");
        return false;
    }
    return true;
}
