// Writes the program's icon in the sizes of the desktop's icon theme:
//   quobin_icon_sizes SOURCE.png OUT_FOLDER SIZE...
// makes OUT_FOLDER/SIZExSIZE.png for each size. Smaller sizes average the pixels each one covers,
// larger ones interpolate between the nearest four; both in premultiplied alpha, so transparent
// pixels lend no colour to their neighbours.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<float> rgba; // premultiplied, 0..1

    const float* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

bool Read(const char* path, Image* image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path))
        return false;
    png.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr))
        return false;
    image->width = static_cast<int>(png.width);
    image->height = static_cast<int>(png.height);
    image->rgba.resize(bytes.size());
    for (size_t i = 0; i < bytes.size(); i += 4) {
        float alpha = bytes[i + 3] / 255.0f;
        for (int c = 0; c < 3; ++c)
            image->rgba[i + c] = bytes[i + c] / 255.0f * alpha;
        image->rgba[i + 3] = alpha;
    }
    return true;
}

bool Write(const std::string& path, const Image& image) {
    std::vector<png_byte> bytes(image.rgba.size());
    for (size_t i = 0; i < bytes.size(); i += 4) {
        float alpha = image.rgba[i + 3];
        for (int c = 0; c < 4; ++c) {
            float value = c == 3 ? alpha : (alpha > 0 ? image.rgba[i + c] / alpha : 0.0f);
            bytes[i + c] = static_cast<png_byte>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
        }
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

// Each target pixel averages the source area it covers, weighted by overlap.
Image Shrink(const Image& src, int size) {
    Image out{size, size, std::vector<float>(static_cast<size_t>(size) * size * 4)};
    const double sx = double(src.width) / size, sy = double(src.height) / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double x0 = x * sx, x1 = x0 + sx, y0 = y * sy, y1 = y0 + sy, sum[4] = {};
            for (int j = int(y0); j < std::min(int(std::ceil(y1)), src.height); ++j)
                for (int i = int(x0); i < std::min(int(std::ceil(x1)), src.width); ++i) {
                    double w = (std::min(x1, i + 1.0) - std::max(x0, double(i))) *
                               (std::min(y1, j + 1.0) - std::max(y0, double(j)));
                    for (int c = 0; c < 4; ++c)
                        sum[c] += w * src.At(i, j)[c];
                }
            for (int c = 0; c < 4; ++c)
                out.rgba[(size_t(y) * size + x) * 4 + c] = float(sum[c] / (sx * sy));
        }
    return out;
}

// Bilinear, pixel centres aligned, edges repeated.
Image Grow(const Image& src, int size) {
    Image out{size, size, std::vector<float>(static_cast<size_t>(size) * size * 4)};
    auto coordinate = [](double at, int limit, int* low, double* t) {
        at = std::clamp(at, 0.0, double(limit - 1));
        *low = std::min(int(at), limit - 2 < 0 ? 0 : limit - 2);
        *t = at - *low;
    };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int i, j;
            double tx, ty;
            coordinate((x + 0.5) * src.width / size - 0.5, src.width, &i, &tx);
            coordinate((y + 0.5) * src.height / size - 0.5, src.height, &j, &ty);
            int i1 = std::min(i + 1, src.width - 1), j1 = std::min(j + 1, src.height - 1);
            for (int c = 0; c < 4; ++c) {
                double top = src.At(i, j)[c] * (1 - tx) + src.At(i1, j)[c] * tx;
                double bottom = src.At(i, j1)[c] * (1 - tx) + src.At(i1, j1)[c] * tx;
                out.rgba[(size_t(y) * size + x) * 4 + c] = float(top * (1 - ty) + bottom * ty);
            }
        }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SOURCE.png OUT_FOLDER SIZE...\n", argv[0]);
        return 2;
    }
    Image source;
    if (!Read(argv[1], &source) || source.width < 2 || source.height < 2) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    for (int k = 3; k < argc; ++k) {
        int size = std::atoi(argv[k]);
        if (size <= 0 || size > 1024)
            return 2;
        Image scaled = size <= source.width ? Shrink(source, size) : Grow(source, size);
        std::string path =
            std::string(argv[2]) + "/" + std::to_string(size) + "x" + std::to_string(size) + ".png";
        if (!Write(path, scaled)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
            return 1;
        }
    }
    return 0;
}
