#include <cstring>
#include <vector>

#include "image/dib_codecs.h"
#include "image/dib_write.h"

namespace {

constexpr uint32_t kFileHeaderSize = 14;

void WriteFileHeader(DibWriter& out, uint32_t fileSize, uint32_t pixelOffset) {
    out.Bytes("BM", 2);
    out.Le32(fileSize);
    out.Le16(0);
    out.Le16(0);
    out.Le32(pixelOffset);
}

void WriteHeader(DibWriter& out, const BITMAPINFOHEADER& h) {
    out.Le32(h.biSize);
    out.Le32(static_cast<uint32_t>(h.biWidth));
    out.Le32(static_cast<uint32_t>(h.biHeight));
    out.Le16(h.biPlanes);
    out.Le16(h.biBitCount);
    out.Le32(h.biCompression);
    out.Le32(h.biSizeImage);
    out.Le32(static_cast<uint32_t>(h.biXPelsPerMeter));
    out.Le32(static_cast<uint32_t>(h.biYPelsPerMeter));
    out.Le32(h.biClrUsed);
    out.Le32(h.biClrImportant);
}

} // namespace

bool CDibImageBMP::Encode(CDibStream* stream) {
    if (!CanEncodeTo(stream))
        return false;
    DibWriter out(stream);
    if (m_head.biClrUsed == 0 && m_pAlpha) {
        // 32-bit form: blue, green, red from the image and the pixel's alpha.
        uint32_t rowLength = (Width() * 32 + 31) / 32 * 4;
        uint32_t pixelSize = rowLength * Height();
        WriteFileHeader(out, kFileHeaderSize + 40 + pixelSize, kFileHeaderSize + 40);
        BITMAPINFOHEADER h = m_head;
        h.biBitCount = 32;
        h.biCompression = 0;
        h.biSizeImage = pixelSize;
        WriteHeader(out, h);
        std::vector<uint8_t> row(rowLength);
        for (uint32_t y = 0; y < Height() && out.Ok(); y++) {
            const uint8_t* src = RowPointer(y);
            const uint8_t* alpha = m_pAlpha + static_cast<size_t>(y) * Width();
            for (uint32_t x = 0; x < Width(); x++) {
                std::memcpy(&row[x * 4], src + x * 3, 3);
                row[x * 4 + 3] = alpha[x];
            }
            out.Bytes(row.data(), rowLength);
        }
    } else {
        uint32_t paletteBytes = PaletteBytes();
        WriteFileHeader(out, kFileHeaderSize + m_head.biSize + paletteBytes + m_head.biSizeImage,
                        kFileHeaderSize + m_head.biSize + paletteBytes);
        // The block's header is refreshed from the working copy; the fields are written
        // little-endian whatever the host, so the block itself is never byte-swapped.
        std::memcpy(m_pDib, &m_head, sizeof m_head);
        WriteHeader(out, m_head);
        out.Bytes(m_pDib + sizeof(BITMAPINFOHEADER), paletteBytes + m_head.biSizeImage);
    }
    if (!out.Ok()) {
        SetLastError("Write Error in BMP file");
        return false;
    }
    return true;
}
