#include "image/save_bitmap.h"

#include <cstring>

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

uint32_t TypeForFormat(int format) {
    switch (format) {
    case 1:
        return DIB_FORMAT_PNG;
    case 2:
        return DIB_FORMAT_JPG;
    default:
        return DIB_FORMAT_BMP;
    }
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
                for (uint32_t x = 0; x < image.Width(); x++, src += step, dst += 3) {
                    dst[0] = src[0];
                    dst[1] = src[1];
                    dst[2] = src[2];
                }
            }
            // Padding is zeroed so that saving the same picture twice gives the same bytes.
            std::memset(image.RowPointer(y) + image.Width() * 3, 0,
                        image.RowLength() - image.Width() * 3);
        }
    }
    bool ok = image.SaveFile(path, TypeForFormat(format));
    image.ReleaseFrames();
    image.ReleaseData();
    return ok;
}
