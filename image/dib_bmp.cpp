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
    if (m_picture.Header().biClrUsed == 0 && m_picture.AlphaPlane()) {
        // 32-bit form: blue, green, red from the image and the pixel's alpha.
        uint32_t rowLength = (m_picture.Width() * 32 + 31) / 32 * 4;
        uint32_t pixelSize = rowLength * m_picture.Height();
        WriteFileHeader(out, kFileHeaderSize + 40 + pixelSize, kFileHeaderSize + 40);
        BITMAPINFOHEADER h = m_picture.Header();
        h.biBitCount = 32;
        h.biCompression = 0;
        h.biSizeImage = pixelSize;
        WriteHeader(out, h);
        std::vector<uint8_t> row(rowLength);
        for (uint32_t y = 0; y < m_picture.Height() && out.Ok(); y++) {
            const uint8_t* src = m_picture.RowPointer(y);
            const uint8_t* alpha =
                m_picture.AlphaPlane() + static_cast<size_t>(y) * m_picture.Width();
            for (uint32_t x = 0; x < m_picture.Width(); x++) {
                std::memcpy(&row[x * 4], src + x * 3, 3);
                row[x * 4 + 3] = alpha[x];
            }
            out.Bytes(row.data(), rowLength);
        }
    } else {
        uint32_t paletteBytes = m_picture.PaletteBytes();
        WriteFileHeader(out,
                        kFileHeaderSize + m_picture.Header().biSize + paletteBytes +
                            m_picture.Header().biSizeImage,
                        kFileHeaderSize + m_picture.Header().biSize + paletteBytes);
        // The fields are written little-endian whatever the host.
        WriteHeader(out, m_picture.Header());
        out.Bytes(m_picture.Palette(), paletteBytes);
        out.Bytes(m_picture.Pixels(), m_picture.Header().biSizeImage);
    }
    if (!out.Ok()) {
        SetLastError("Write Error in BMP file");
        return false;
    }
    return true;
}
