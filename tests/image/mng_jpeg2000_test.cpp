#include <gtest/gtest.h>

#include <random>
#include <string>

#include "image/dib_image.h"
#include "tests/image/image_test_util.h"
#include "tests/support/test_support.h"

using namespace image_test;
using testing_support::TempDir;
using testing_support::WriteFileBytes;
using namespace std::string_literals;

namespace {

Rgba Decode(const std::string& bytes, const std::string& ext) {
    TempDir dir;
    std::string path = (dir / ("x." + ext)).string();
    WriteFileBytes(path, bytes);
    return DecodeWithMagick(path, ext == "ras" ? "sun:" : "");
}

void MakeGrey(CDibImage& image, uint32_t w, uint32_t h) {
    image.Create(w, h, 8, 1);
    for (uint32_t i = 0; i < 256; i++)
        image.SetPaletteEntry(i, RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0});
    for (uint32_t ty = 0; ty < h; ty++)
        for (uint32_t x = 0; x < w; x++)
            image.SetPixelIndexAt(x, h - 1 - ty, uint8_t(x * 9 + ty * 5));
}

void ExpectGrey(const Rgba& d, uint32_t w, uint32_t h, const std::string& what) {
    ASSERT_EQ(d.width, w) << what;
    ASSERT_EQ(d.height, h) << what;
    ASSERT_EQ(d.pixels.size(), size_t(w) * h * 4) << what;
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++) {
            uint8_t v = uint8_t(x * 9 + y * 5);
            ASSERT_EQ(d.At(x, y) >> 8, (uint32_t(v) << 16) | (v << 8) | v) << what << x << "," << y;
        }
}

void ExpectColour(const Rgba& d, uint32_t w, uint32_t h, const std::string& what) {
    ASSERT_EQ(d.width, w) << what;
    ASSERT_EQ(d.height, h) << what;
    ASSERT_EQ(d.pixels.size(), size_t(w) * h * 4) << what;
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
            ASSERT_EQ(d.At(x, y) >> 8, TestColour(x, y)) << what << " " << x << "," << y;
}

} // namespace

TEST(MngEncoder, RoundTripsIncludingIncompressibleNoise) {
    CDibImage image;
    Fill24(image, 9, 7);
    bool ok = false;
    std::string bytes = EncodeToString(image, DIB_FORMAT_MNG, &ok);
    ASSERT_TRUE(ok) << image.LastError();
    EXPECT_EQ(bytes.substr(0, 8), "\x8AMNG\r\n\x1A\n");
    EXPECT_NE(bytes.find("DEFI"), std::string::npos);
    ExpectColour(Decode(bytes, "mng"), 9, 7, "mng");

    // Noise deflates to more than its own size; the file must still hold the picture.
    CDibImage noise;
    noise.Create(64, 64, 24, 1);
    std::mt19937 rng(11);
    for (uint32_t i = 0; i < noise.Header().biSizeImage; i++)
        noise.Bits()[i] = static_cast<uint8_t>(rng());
    bytes = EncodeToString(noise, DIB_FORMAT_MNG, &ok);
    ASSERT_TRUE(ok) << noise.LastError();
    Rgba d = Decode(bytes, "mng");
    ASSERT_EQ(d.pixels.size(), 64u * 64 * 4);
    RGBQUAD c = noise.PixelColorAtUnchecked(5, 63);
    EXPECT_EQ(d.At(5, 0) >> 8, Rgb(c));

    CDibImage pal;
    FillPalette(pal, 4, 4, 8);
    EncodeToString(pal, DIB_FORMAT_MNG, &ok);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(pal.LastError(), "MNG encoder can save only RGB images");
}

TEST(Jpeg2000Family, LosslessAtFullRate) {
    for (uint32_t id : {DIB_FORMAT_JP2, DIB_FORMAT_JPC}) {
        CDibImage rgb;
        Fill24(rgb, 23, 19);
        rgb.SetJpegQuality(100); // rate 1: reversible wavelet
        bool ok = false;
        std::string bytes = EncodeToString(rgb, id, &ok);
        ASSERT_TRUE(ok) << rgb.LastError();
        ExpectColour(Decode(bytes, id == DIB_FORMAT_JP2 ? "jp2" : "j2k"), 23, 19,
                     "id " + std::to_string(id));
        CDibImage grey;
        MakeGrey(grey, 17, 5);
        grey.SetJpegQuality(100);
        bytes = EncodeToString(grey, id, &ok);
        ASSERT_TRUE(ok) << grey.LastError();
        ExpectGrey(Decode(bytes, id == DIB_FORMAT_JP2 ? "jp2" : "j2k"), 17, 5, "grey");
    }
}

TEST(Jpeg2000Family, DefaultRateIsClose) {
    CDibImage rgb;
    Fill24(rgb, 40, 40);
    std::string bytes = EncodeToString(rgb, DIB_FORMAT_JP2);
    EXPECT_EQ(bytes.substr(4, 8), "jP  \r\n\x87\n");
    Rgba d = Decode(bytes, "jp2");
    ASSERT_EQ(d.pixels.size(), 40u * 40 * 4);
    int worst = 0;
    for (uint32_t y = 0; y < 40; y++)
        for (uint32_t x = 0; x < 40; x++)
            for (int shift : {8, 16, 24}) {
                int a = (d.At(x, y) >> shift) & 0xFF, b = (TestColour(x, y) << 8 >> shift) & 0xFF;
                worst = std::max(worst, std::abs(a - b));
            }
    EXPECT_LE(worst, 40);
}

TEST(Jpeg2000Family, SampleFormats) {
    CDibImage grey;
    MakeGrey(grey, 11, 6);
    CDibImage rgb;
    Fill24(rgb, 11, 6);
    std::string bytes = EncodeToString(grey, DIB_FORMAT_PGX);
    EXPECT_EQ(bytes.substr(0, 16), "PG ML + 8 11 6\n\x00"s.substr(0, 16));
    ExpectGrey(Decode(bytes, "pgx"), 11, 6, "pgx");
    ExpectGrey(Decode(EncodeToString(grey, DIB_FORMAT_PNM), "pnm"), 11, 6, "pgm");
    ExpectColour(Decode(EncodeToString(rgb, DIB_FORMAT_PNM), "pnm"), 11, 6, "ppm");
    ExpectGrey(Decode(EncodeToString(grey, DIB_FORMAT_RAS), "ras"), 11, 6, "ras grey");
    ExpectColour(Decode(EncodeToString(rgb, DIB_FORMAT_RAS), "ras"), 11, 6, "ras rgb");
}

TEST(Jpeg2000Family, Refusals) {
    CDibImage rgb;
    Fill24(rgb, 4, 4);
    bool ok = true;
    EncodeToString(rgb, DIB_FORMAT_PGX, &ok);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(rgb.LastError(), "PGX can save only GrayScale images");
    CDibImage pal;
    FillPalette(pal, 4, 4, 4);
    for (uint32_t id = 11; id <= 15; id++) {
        EncodeToString(pal, id, &ok);
        EXPECT_FALSE(ok);
        EXPECT_STREQ(pal.LastError(), "JasPer can save only RGB or GrayScale images");
    }
    class Refusing : public CDibMemStream {
        size_t Write(const void*, size_t, size_t) override { return 0; }
    } stream;
    EXPECT_FALSE(rgb.Encode(&stream, DIB_FORMAT_JP2));
    EXPECT_STREQ(rgb.LastError(), "error: cannot encode image");
}
