#include "snaptools/snap_picture.h"

#include <cstdio>

#include "platform/picture_file.h"

namespace {

constexpr PictureLimits kToolLimits{kMaxPictureSide, kMaxPicturePixels};

std::string Format(const char* pattern, long long a, long long b, const std::string& path) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, a, b, kMaxPictureSide, kMaxPictureSide,
                  kMaxPicturePixels);
    return text + path;
}

std::string ProblemText(const PictureCheck& check, const std::string& path) {
    switch (check.problem) {
    case PictureProblem::kNone:
        return std::string();
    case PictureProblem::kUnreadable:
        return kPictureUnreadable + path;
    case PictureProblem::kUnknownFormat:
        return kPictureUnknownFormat + path;
    case PictureProblem::kNoSize:
        return kPictureNoSize + path;
    case PictureProblem::kTooLarge:
        return Format(kPictureTooLarge, check.width, check.height, path);
    case PictureProblem::kFrameOutside: {
        const GifFirstFrame& f = check.frame;
        char text[256];
        std::snprintf(text, sizeof text, kPictureFrameOutside, f.width, f.height, f.left, f.top,
                      f.screenWidth, f.screenHeight);
        return text + path;
    }
    case PictureProblem::kUndecodable:
        break;
    }
    return kPictureUndecodable + path;
}

} // namespace

std::string PictureFileProblem(const std::string& path) {
    return ProblemText(CheckPictureFile(path, kToolLimits), path);
}

bool LoadPictureFile(const std::string& path, BgrImage* out, std::string* why) {
    wxImage image;
    PictureCheck check;
    std::string problem;
    if (!LoadPictureImage(path, kToolLimits, &image, &check))
        problem = ProblemText(check, path);
    else if (!WxImageToPixels(image, out))
        problem = Format(kPictureTooLarge, image.GetWidth(), image.GetHeight(), path);
    if (why)
        *why = problem;
    return problem.empty();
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
