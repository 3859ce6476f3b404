#include "image/save_bitmap.h"

#include <cstring>

#include "image/dib_formats.h"
#include "image/dib_image.h"

namespace {

// Rows shorter than the pixels they claim, or depths without three colour bytes, are refused
// rather than read past their end.
bool SourceIsUsable(const DeviceBitmap& b) {
    if (!b.bmBits || b.bmWidth <= 0 || b.bmHeight <= 0)
        return false;
    if (b.bmBitsPixel != 24 && b.bmBitsPixel != 32)
        return false;
    return static_cast<int64_t>(b.bmWidthBytes) >=
           static_cast<int64_t>(b.bmWidth) * (b.bmBitsPixel / 8);
}

// 32-bit pixels to 24-bit: each pixel is moved as one 4-byte word whose last byte the next
// pixel overwrites; the last pixel goes byte by byte so nothing is written past the row.
void CopyDropFourthByte(uint8_t* dst, const uint8_t* src, uint32_t width) {
    uint32_t x = 0;
    for (; x + 1 < width; x++, src += 4, dst += 3)
        std::memcpy(dst, src, 4);
    std::memcpy(dst, src, 3);
}

} // namespace

bool SaveBitmapAsImage(std::string path, int format, const DeviceBitmap& bitmap) {
    if (!SourceIsUsable(bitmap))
        return false;
    CDibImage image(DIB_FORMAT_UNKNOWN);
    image.Create(static_cast<uint32_t>(bitmap.bmWidth), static_cast<uint32_t>(bitmap.bmHeight), 24,
                 DIB_FORMAT_BMP);
    if (image.IsValid()) {
        uint32_t height = image.Height();
        uint32_t step = bitmap.bmBitsPixel / 8u;
        for (uint32_t y = 0; y < height; y++) {
            const uint8_t* src =
                bitmap.bmBits + static_cast<size_t>(height - 1 - y) * bitmap.bmWidthBytes;
            uint8_t* dst = image.RowPointer(y);
            if (step == 3) {
                std::memcpy(dst, src, static_cast<size_t>(image.Width()) * 3);
            } else {
                CopyDropFourthByte(dst, src, image.Width());
            }
        }
    }
    bool ok = image.SaveFile(path, DibSnapshotFormat(format).id);
    image.ReleaseFrames();
    image.ReleaseData();
    return ok;
}
