// The encoder writes 24-bit images' data without libpng's row writer; the file must be the one
// libpng writes itself at the same settings, byte for byte.

#include <gtest/gtest.h>

#include <csetjmp>
#include <png.h>
#include <random>
#include <string>

#include "image/dib_image.h"
#include "tests/image/image_test_util.h"

using namespace image_test;

namespace {

void AppendToString(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

// The image as libpng writes it from the DIB's rows: bKGD, pHYs, an optional tRNS colour, and
// libpng's default filters and deflate settings at `level`.
std::string LibpngOwnWrite(CDibImage& image, int level) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return "libpng failed";
    }
    png_set_write_fn(png, &out, AppendToString, nullptr);
    png_set_compression_level(png, level);
    png_color_16 background{0, 255, 255, 255, 0};
    png_color_16 trans{};
    if (image.TransparentIndex() >= 0) {
        RGBQUAD t = image.TransparentColor();
        background = png_color_16{0, t.rgbRed, t.rgbGreen, t.rgbBlue, 0};
        trans = png_color_16{static_cast<png_byte>(image.TransparentIndex()), t.rgbRed, t.rgbGreen,
                             t.rgbBlue, static_cast<png_uint_16>(image.TransparentIndex())};
    }
    png_set_bKGD(png, info, &background);
    png_set_pHYs(png, info, static_cast<png_uint_32>(image.Header().biXPelsPerMeter),
                 static_cast<png_uint_32>(image.Header().biYPelsPerMeter), PNG_RESOLUTION_METER);
    png_set_IHDR(png, info, image.Width(), image.Height(), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (image.TransparentIndex() >= 0)
        png_set_tRNS(png, info, nullptr, 1, &trans);
    png_write_info(png, info);
    png_set_bgr(png);
    for (int32_t y = static_cast<int32_t>(image.Height()) - 1; y >= 0; y--)
        png_write_row(png, image.RowPointer(static_cast<uint32_t>(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

enum class Content { Noise, Gradient, Flat, Stripes, Screen };

void Fill(CDibImage& image, uint32_t width, uint32_t height, Content content) {
    image.Create(width, height, 24, DIB_FORMAT_BMP);
    std::mt19937 rng(width * 31 + height);
    for (uint32_t y = 0; y < height; y++) {
        uint8_t* row = image.RowPointer(y);
        for (uint32_t x = 0; x < width * 3; x++) {
            switch (content) {
            case Content::Noise:
                row[x] = static_cast<uint8_t>(rng());
                break;
            case Content::Gradient:
                row[x] = static_cast<uint8_t>(x / 3 * (x % 3 + 1) + y * 2);
                break;
            case Content::Flat:
                row[x] = 0x80;
                break;
            case Content::Stripes:
                row[x] = (x / 3 + y) % 7 < 3 ? 0 : 255;
                break;
            case Content::Screen:
                // Flat panels with speckle: most rows favour different filters.
                row[x] = rng() % 9 == 0 ? static_cast<uint8_t>(rng())
                                        : static_cast<uint8_t>(y / 4 + x % 3 * 60);
                break;
            }
        }
    }
}

struct Case {
    uint32_t width, height;
    Content content;
    uint32_t option; // the PNG codec option: level in bits 1-3
};

} // namespace

TEST(PngEncoder, RgbDataIsLibpngsByteForByte) {
    // Widths whose rows end inside a 16-byte block, and one just past libpng's small-image
    // threshold; zlib levels default, 0 (stored), 1 and 9.
    const Case cases[] = {
        {1920, 40, Content::Screen, 0},  {97, 61, Content::Noise, 0},
        {255, 70, Content::Gradient, 0}, {5462, 3, Content::Gradient, 0},
        {64, 300, Content::Flat, 0},     {333, 50, Content::Stripes, 0},
        {401, 45, Content::Noise, 2},    {401, 45, Content::Screen, 4},
        {401, 45, Content::Gradient, 6}, {2, 9000, Content::Noise, 0},
    };
    for (const Case& c : cases) {
        CDibImage image;
        Fill(image, c.width, c.height, c.content);
        image.SetCodecOption(DIB_FORMAT_PNG, c.option);
        static const int kLevels[] = {-1, 0, 1, 9};
        std::string expected = LibpngOwnWrite(image, kLevels[(c.option >> 1) & 3]);
        bool ok = false;
        std::string ours = EncodeToString(image, DIB_FORMAT_PNG, &ok);
        ASSERT_TRUE(ok) << c.width << "x" << c.height;
        EXPECT_EQ(ours.size(), expected.size()) << c.width << "x" << c.height;
        EXPECT_TRUE(ours == expected) << c.width << "x" << c.height;
    }
}

TEST(PngEncoder, RgbDataWithTransparentColourAndResolution) {
    CDibImage image;
    Fill(image, 300, 80, Content::Screen);
    image.SetTransparentIndex(0);
    image.SetTransparentColor(RGBQUAD{10, 20, 30, 0});
    image.SetResolution(150, 300);
    EXPECT_TRUE(EncodeToString(image, DIB_FORMAT_PNG) == LibpngOwnWrite(image, -1));
}

TEST(PngEncoder, RgbDataWriteFailureIsReported) {
    // Accepts the header chunks and part of the image data, then refuses every write.
    class ShortStream : public CDibMemStream {
    public:
        size_t Write(const void* buffer, size_t size, size_t count) override {
            if (Size() + size * count > 20000)
                return 0;
            return CDibMemStream::Write(buffer, size, count);
        }
    };
    CDibImage image;
    Fill(image, 400, 100, Content::Noise);
    ShortStream stream;
    EXPECT_FALSE(image.Encode(&stream, DIB_FORMAT_PNG));
    EXPECT_STREQ(image.LastError(), "Error saving PNG file");
    EXPECT_GT(stream.Size(), 8192); // the failure came inside the image data
}
