#include "snaptools/snap_picture.h"

#include <wx/log.h>

bool LoadPictureFile(const std::string& path, BgrImage* out) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
    wxLogNull quiet; // a file that does not decode gives no tab and no message
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_ANY) || !image.IsOk())
        return false;
    return WxImageToPixels(image, out);
}

bool WxImageToPixels(const wxImage& image, BgrImage* out) {
    if (!image.IsOk() || !out->Create(image.GetWidth(), image.GetHeight(), 4))
        return false;
    const unsigned char* rgb = image.GetData();
    uint8_t* dst = out->bits.data();
    const size_t count = static_cast<size_t>(out->width) * out->height;
    for (size_t i = 0; i < count; ++i, rgb += 3, dst += 4) {
        dst[0] = rgb[2];
        dst[1] = rgb[1];
        dst[2] = rgb[0];
    }
    return true;
}

wxImage PixelsToWxImage(const BgrImage& pixels) {
    if (pixels.width <= 0 || pixels.height <= 0)
        return wxImage();
    wxImage image(pixels.width, pixels.height, false);
    unsigned char* rgb = image.GetData();
    const size_t stride = pixels.Stride();
    for (int y = 0; y < pixels.height; ++y) {
        const uint8_t* src = pixels.bits.data() + stride * y;
        for (int x = 0; x < pixels.width; ++x, src += pixels.bytesPerPixel, rgb += 3) {
            rgb[0] = src[2];
            rgb[1] = src[1];
            rgb[2] = src[0];
        }
    }
    return image;
}

uint32_t PictureColorAt(const BgrImage& pixels, int x, int y) {
    if (x < 0 || y < 0 || x >= pixels.width || y >= pixels.height)
        return kInvalidColor;
    const uint8_t* p =
        pixels.bits.data() + pixels.Stride() * y + static_cast<size_t>(x) * pixels.bytesPerPixel;
    return uint32_t{p[2]} | uint32_t{p[1]} << 8 | uint32_t{p[0]} << 16;
}
