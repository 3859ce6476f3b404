#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/dib_image.h"
#include "tests/image/image_test_util.h"
#include "tests/image/png_reader.h"
#include "tests/support/test_support.h"

using namespace image_test;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

// Encodes, writes to a file with the given extension and decodes with ImageMagick.
Rgba RoundTrip(CDibImage& image, uint32_t type, const std::string& ext,
               std::string* bytes = nullptr) {
    TempDir dir;
    bool ok = false;
    std::string data = EncodeToString(image, type, &ok);
    EXPECT_TRUE(ok) << image.LastError();
    if (bytes)
        *bytes = data;
    std::string path = (dir / ("x." + ext)).string();
    WriteFileBytes(path, data);
    return DecodeWithMagick(path);
}

void ExpectPicture24(const Rgba& decoded, uint32_t w, uint32_t h, const char* what) {
    ASSERT_EQ(decoded.width, w) << what;
    ASSERT_EQ(decoded.height, h) << what;
    ASSERT_EQ(decoded.pixels.size(), size_t(w) * h * 4) << what;
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
            ASSERT_EQ(decoded.At(x, y) >> 8, TestColour(x, y)) << what << " " << x << "," << y;
}

void ExpectPalettePicture(const Rgba& decoded, CDibImage& image, const char* what) {
    uint32_t w = image.Width(), h = image.Height();
    ASSERT_EQ(decoded.width, w) << what;
    ASSERT_EQ(decoded.height, h) << what;
    ASSERT_EQ(decoded.pixels.size(), size_t(w) * h * 4) << what;
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++) {
            RGBQUAD c = image.PaletteEntry(TestIndex(x, y, image.PaletteCount()));
            ASSERT_EQ(decoded.At(x, y) >> 8, Rgb(c)) << what << " " << x << "," << y;
        }
}

void MakeBlackWhite(CDibImage& image, uint32_t w, uint32_t h, bool whiteFirst) {
    FillPalette(image, w, h, 1);
    RGBQUAD black{0, 0, 0, 0}, white{255, 255, 255, 0};
    image.SetPaletteEntry(0, whiteFirst ? white : black);
    image.SetPaletteEntry(1, whiteFirst ? black : white);
}

} // namespace

TEST(TgaEncoder, RoundTrips) {
    CDibImage rgb;
    Fill24(rgb, 7, 5);
    ExpectPicture24(RoundTrip(rgb, DIB_FORMAT_TGA, "tga"), 7, 5, "24");
    CDibImage pal;
    FillPalette(pal, 9, 4, 8);
    std::string bytes;
    ExpectPalettePicture(RoundTrip(pal, DIB_FORMAT_TGA, "tga", &bytes), pal, "8");
    ASSERT_EQ(bytes.size(), 18u + 768 + 36);
    const unsigned char head[18] = {0, 1, 1, 0, 0, 0, 1, 24, 0, 0, 0, 0, 9, 0, 4, 0, 8, 0};
    EXPECT_EQ(bytes.substr(0, 18), std::string(reinterpret_cast<const char*>(head), 18));

    CDibImage rgba;
    Fill24(rgba, 3, 2);
    rgba.CreateAlpha();
    rgba.SetAlphaAt(1, 1, 0x40);
    EncodeToString(rgba, DIB_FORMAT_TGA).swap(bytes);
    ASSERT_EQ(bytes.size(), 18u + 24);
    EXPECT_EQ(uint8_t(bytes[16]), 32);
    EXPECT_EQ(uint8_t(bytes[18 + 12 + 4 + 3]), 0x40); // second row from the bottom, x = 1
}

TEST(TgaEncoder, RefusesOtherDepthsAndHugeSizes) {
    for (uint32_t bits : {1u, 4u}) {
        CDibImage image;
        image.Create(4, 4, bits, 1);
        bool ok = true;
        EXPECT_EQ(EncodeToString(image, DIB_FORMAT_TGA, &ok), "");
        EXPECT_FALSE(ok);
        EXPECT_STREQ(image.LastError(), "Bit depth must be 8 or 24");
    }
    CDibImage wide;
    wide.Create(70000, 1, 8, 1);
    bool ok = true;
    EXPECT_EQ(EncodeToString(wide, DIB_FORMAT_TGA, &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_STREQ(wide.LastError(), "Image too large for TGA");
}

TEST(PcxEncoder, RoundTripsEveryDepth) {
    CDibImage rgb;
    Fill24(rgb, 7, 5);
    ExpectPicture24(RoundTrip(rgb, DIB_FORMAT_PCX, "pcx"), 7, 5, "24");
    for (uint32_t bits : {4u, 8u}) {
        CDibImage pal;
        FillPalette(pal, 11, 6, bits);
        ExpectPalettePicture(RoundTrip(pal, DIB_FORMAT_PCX, "pcx"), pal, "palette");
    }
}

// ImageMagick reads a set bit of a 1-bit PCX as black; the format's own rule (and GIMP's) is
// 0 = black, 1 = white, which is what the bit planes are checked against here.
TEST(PcxEncoder, TwoColourImagesPutBlackAtZero) {
    for (bool whiteFirst : {false, true}) {
        CDibImage bw;
        MakeBlackWhite(bw, 19, 3, whiteFirst);
        std::string bytes = EncodeToString(bw, DIB_FORMAT_PCX);
        ASSERT_EQ(uint8_t(bytes[65]), 1); // planes
        ASSERT_EQ(uint8_t(bytes[66]), 4); // bytes per line: 3 rounded up to even
        std::vector<uint8_t> plain;
        for (size_t i = 128; i < bytes.size(); i++) {
            uint8_t b = uint8_t(bytes[i]);
            if (b >= 0xC0)
                plain.insert(plain.end(), b & 0x3F, uint8_t(bytes[++i]));
            else
                plain.push_back(b);
        }
        ASSERT_EQ(plain.size(), 12u);
        for (uint32_t y = 0; y < 3; y++)
            for (uint32_t x = 0; x < 19; x++) {
                bool white = Rgb(bw.PaletteEntry(TestIndex(x, y, 2))) == 0xFFFFFF;
                bool bit = (plain[y * 4 + x / 8] >> (7 - x % 8)) & 1;
                EXPECT_EQ(bit, white) << whiteFirst << " " << x << "," << y;
            }
    }
}

TEST(PcxEncoder, RunLengthCoding) {
    struct Case {
        uint8_t value;
        uint32_t width;
        std::string coded;
    } cases[] = {
        {0x41, 64, "\xFF\x41\x41"},
        {0xC5, 64, "\xFF\xC5\xC1\xC5"},
        {0xC0, 2, "\xC2\xC0"},
        {0x07, 3, std::string("\xC3\x07\x00", 3)}, // odd width: a raw 0 follows the row
    };
    for (const Case& c : cases) {
        CDibImage image;
        image.Create(c.width, 1, 8, 1);
        for (uint32_t x = 0; x < c.width; x++)
            image.SetPixelIndexAt(x, 0, c.value);
        std::string bytes = EncodeToString(image, DIB_FORMAT_PCX);
        ASSERT_EQ(bytes.size(), 128 + c.coded.size() + 769);
        EXPECT_EQ(bytes.substr(128, c.coded.size()), c.coded) << int(c.value);
        EXPECT_EQ(uint8_t(bytes[128 + c.coded.size()]), 0x0C);
        EXPECT_EQ(uint8_t(bytes[66]), (c.width + 1) & ~1u); // bytes per line, even
    }
    CDibImage one;
    one.Create(1, 1, 8, 1);
    one.SetPixelIndexAt(0, 0, 0xC0);
    EXPECT_EQ(EncodeToString(one, DIB_FORMAT_PCX).substr(128, 3), std::string("\xC1\xC0\x00", 3));
}

TEST(WbmpEncoder, RoundTripsAndRefusesColour) {
    CDibImage bw;
    MakeBlackWhite(bw, 130, 3, false);
    std::string bytes;
    Rgba decoded = RoundTrip(bw, DIB_FORMAT_WBMP, "wbmp", &bytes);
    EXPECT_EQ(bytes.substr(0, 5), std::string("\x00\x00\x81\x02\x03", 5)); // 130 = 0x81 0x02
    ASSERT_EQ(bytes.size(), 5u + 17 * 3);
    ExpectPalettePicture(decoded, bw, "wbmp");
    CDibImage rgb;
    rgb.Create(2, 2, 24, 1);
    bool ok = true;
    EncodeToString(rgb, DIB_FORMAT_WBMP, &ok);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(rgb.LastError(), "Can't save this image as WBMP");
}

// A set bit is white whichever palette entry holds white; the bits past a row's last pixel are 0.
TEST(WbmpEncoder, SetBitsAreWhiteWhicheverEntryIsWhite) {
    for (bool whiteFirst : {false, true}) {
        CDibImage bw;
        MakeBlackWhite(bw, 19, 3, whiteFirst);
        std::string bytes;
        Rgba decoded = RoundTrip(bw, DIB_FORMAT_WBMP, "wbmp", &bytes);
        ExpectPalettePicture(decoded, bw, whiteFirst ? "white first" : "black first");
        ASSERT_EQ(bytes.size(), 4u + 3 * 3);
        for (size_t row = 0; row < 3; row++)
            EXPECT_EQ(static_cast<uint8_t>(bytes[4 + row * 3 + 2]) & 0x1F, 0) << whiteFirst;
    }
}

TEST(SkaEncoder, LayoutAndPromotion) {
    CDibImage pal;
    FillPalette(pal, 5, 2, 4);
    std::string bytes = EncodeToString(pal, DIB_FORMAT_SKA);
    ASSERT_EQ(bytes.size(), 9u + 768 + 10);
    EXPECT_EQ(bytes.substr(0, 9), std::string("\x05\x00\x02\x00\x03\x00\x00\x00\x01", 9));
    EXPECT_EQ(uint8_t(bytes[9 + 3]), TestPaletteColour(1).rgbRed);
    EXPECT_EQ(uint8_t(bytes[9 + 3 * 16]), 0); // beyond the 16 entries
    for (uint32_t y = 0; y < 2; y++)
        for (uint32_t x = 0; x < 5; x++)
            EXPECT_EQ(uint8_t(bytes[9 + 768 + y * 5 + x]), TestIndex(x, y, 16));
    EXPECT_EQ(pal.BitsPerPixel(), 4u); // the image itself is not changed
    CDibImage rgb;
    rgb.Create(2, 2, 24, 1);
    bool ok = true;
    EncodeToString(rgb, DIB_FORMAT_SKA, &ok);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(rgb.LastError(), "SKA Images must be 8 bit or less");
}

TEST(IcoEncoder, PaletteWithTransparentIndex) {
    CDibImage pal;
    FillPalette(pal, 16, 16, 8);
    pal.SetTransparentIndex(TestIndex(3, 2, 256)); // picture pixel (3, 2) and its equals
    std::string bytes;
    Rgba decoded = RoundTrip(pal, DIB_FORMAT_ICO, "ico", &bytes);
    const unsigned char head[6 + 8] = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 0, 0, 8, 0};
    EXPECT_EQ(bytes.substr(0, 14), std::string(reinterpret_cast<const char*>(head), 14));
    uint32_t size = 40 + 1024 + 256 + 4 * 16;
    ASSERT_EQ(bytes.size(), 22u + size);
    ASSERT_EQ(decoded.width, 16u);
    ASSERT_EQ(decoded.pixels.size(), 16u * 16 * 4);
    uint8_t transparent = TestIndex(3, 2, 256);
    for (uint32_t y = 0; y < 16; y++)
        for (uint32_t x = 0; x < 16; x++) {
            uint8_t index = TestIndex(x, y, 256);
            if (index == transparent)
                EXPECT_EQ(decoded.At(x, y) & 0xFF, 0u) << x << "," << y;
            else
                EXPECT_EQ(decoded.At(x, y), Rgb(TestPaletteColour(index)) << 8 | 0xFF);
        }
    EXPECT_EQ(pal.PaletteEntry(transparent), TestPaletteColour(transparent)); // untouched
}

TEST(IcoEncoder, AlphaAndLargeImages) {
    CDibImage rgba;
    Fill24(rgba, 5, 4);
    rgba.CreateAlpha();
    rgba.SetAlphaAt(2, 3, 0); // picture (2, 0)
    rgba.SetAlphaAt(4, 0, 0x80);
    std::string bytes;
    Rgba decoded = RoundTrip(rgba, DIB_FORMAT_ICO, "ico", &bytes);
    EXPECT_EQ(uint8_t(bytes[12]), 32);
    ASSERT_EQ(decoded.width, 5u);
    ASSERT_EQ(decoded.pixels.size(), 80u);
    EXPECT_EQ(decoded.At(2, 0) & 0xFF, 0u);
    EXPECT_EQ(decoded.At(4, 3), TestColour(4, 3) << 8 | 0x80);
    EXPECT_EQ(decoded.At(1, 1), TestColour(1, 1) << 8 | 0xFF);

    CDibImage big;
    Fill24(big, 256, 256);
    bytes = EncodeToString(big, DIB_FORMAT_ICO);
    EXPECT_EQ(uint8_t(bytes[6]), 0);
    EXPECT_EQ(uint8_t(bytes[7]), 0);
    EXPECT_EQ(bytes.substr(22, 8), "\x89PNG\r\n\x1a\n");
    uint32_t size = uint8_t(bytes[14]) | uint8_t(bytes[15]) << 8 | uint8_t(bytes[16]) << 16;
    EXPECT_EQ(bytes.size(), 22u + size);
    PngFile png = ReadPng(bytes.substr(22));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 256u);

    CDibImage fourBitNoPalette;
    fourBitNoPalette.Create(4, 4, 24, 1);
    fourBitNoPalette.Header().biBitCount = 16; // neither 24 bits nor a palette: refused quietly
    bool ok = true;
    EXPECT_EQ(EncodeToString(fourBitNoPalette, DIB_FORMAT_ICO, &ok), "");
    EXPECT_FALSE(ok);
}
