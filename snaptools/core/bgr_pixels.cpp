#include "snaptools/core/bgr_pixels.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

bool IsValidShape(int width, int height, int bytesPerPixel) {
    return PictureSizeFits(width, height) && (bytesPerPixel == 3 || bytesPerPixel == 4);
}

} // namespace

bool PictureSizeFits(long long width, long long height) {
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

bool BgrView::IsValid() const {
    return top && IsValidShape(width, height, bytesPerPixel) &&
           static_cast<size_t>(std::llabs(static_cast<long long>(stride))) >=
               static_cast<size_t>(width) * bytesPerPixel;
}

bool BgrImage::Create(int w, int h, int bpp) {
    width = height = 0;
    bits.clear();
    if (!IsValidShape(w, h, bpp))
        return false;
    try {
        bits.assign(static_cast<size_t>(w) * h * bpp, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    width = w;
    height = h;
    bytesPerPixel = bpp;
    return true;
}

BgrView BgrImage::View() {
    BgrView view;
    view.top = bits.empty() ? nullptr : bits.data();
    view.width = width;
    view.height = height;
    view.bytesPerPixel = bytesPerPixel;
    view.stride = static_cast<ptrdiff_t>(Stride());
    return view;
}

bool CopyPixels(const BgrView& source, BgrImage* out) {
    if (!source.IsValid() || !out->Create(source.width, source.height, source.bytesPerPixel))
        return false;
    size_t rowBytes = out->Stride();
    for (int y = 0; y < source.height; ++y)
        std::memcpy(out->bits.data() + y * rowBytes, source.Row(y), rowBytes);
    return true;
}

bool CopyRgbPixels(const uint8_t* rgb, int width, int height, BgrImage* out) {
    if (!rgb || !out->Create(width, height, 4))
        return false;
    uint8_t* p = out->bits.data();
    size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i, rgb += 3, p += 4) {
        p[0] = rgb[2];
        p[1] = rgb[1];
        p[2] = rgb[0];
    }
    return true;
}

uint32_t PixelColor(const BgrView& view, int x, int y) {
    if (!view.IsValid() || x < 0 || y < 0 || x >= view.width || y >= view.height)
        return 0xFFFFFFFFu;
    const uint8_t* p = view.Row(y) + static_cast<ptrdiff_t>(x) * view.bytesPerPixel;
    return static_cast<uint32_t>(p[2]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[0]) << 16;
}
