#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "image/dib_image.h"
#include "image/save_bitmap.h"
#include "tests/image/image_test_util.h"
#include "tests/image/png_reader.h"
#include "tests/support/test_support.h"

using namespace image_test;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

namespace {

uint32_t Le32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 |
           uint32_t(uint8_t(s[at + 2])) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}

// Accepts the first `limit` bytes, then refuses every write.
class ShortStream : public CDibMemStream {
public:
    explicit ShortStream(size_t limit) : m_limit(limit) {}
    size_t Write(const void* buffer, size_t size, size_t count) override {
        if (static_cast<size_t>(Size()) + size * count > m_limit)
            return 0;
        return CDibMemStream::Write(buffer, size, count);
    }

private:
    size_t m_limit;
};

// 32-bit BGRA source, top row first, pixel x of row y = TestColour(x, y) with a junk 4th byte.
std::vector<uint8_t> Source32(int w, int h, int stride) {
    std::vector<uint8_t> bits(static_cast<size_t>(stride) * h, 0xEE);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint32_t c = TestColour(x, y);
            uint8_t* p = &bits[static_cast<size_t>(y) * stride + x * 4];
            p[0] = c & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = c >> 16, p[3] = 0x5A;
        }
    return bits;
}

} // namespace

TEST(BmpEncoder, OnePixelSnapshotIs58Bytes) {
    TempDir dir;
    uint8_t pixel[4] = {0x11, 0x22, 0x33, 0x44};
    DeviceBitmap bm;
    bm.bmWidth = bm.bmHeight = 1;
    bm.bmWidthBytes = 4;
    bm.bmBitsPixel = 32;
    bm.bmBits = pixel;
    std::string path = (dir / "one.bmp").string();
    ASSERT_TRUE(SaveBitmapAsImage(path, 0, bm));
    const unsigned char golden[58] = {
        'B',  'M',  58,   0, 0, 0, 0, 0, 0,    0,    54, 0, 0,    0, // file header
        40,   0,    0,    0, 1, 0, 0, 0, 1,    0,    0,  0, 1,    0,
        24,   0, // size, width, height, planes, bpp
        0,    0,    0,    0, 4, 0, 0, 0, 0xC4, 0x0E, 0,  0, 0xC4, 0x0E,
        0,    0,                         // compression, size, ppm
        0,    0,    0,    0, 0, 0, 0, 0, // colours used, important
        0x11, 0x22, 0x33, 0};
    EXPECT_EQ(ReadFileBytes(path), std::string(reinterpret_cast<const char*>(golden), 58));
}

TEST(BmpEncoder, RowsBottomUpWithPadding) {
    const int w = 3, h = 2;
    auto bits = Source32(w, h, w * 4 + 8); // stride wider than the pixels
    DeviceBitmap bm{w, h, w * 4 + 8, 32, bits.data()};
    TempDir dir;
    std::string path = (dir / "three.bmp").string();
    ASSERT_TRUE(SaveBitmapAsImage(path, 7, bm));
    std::string f = ReadFileBytes(path);
    ASSERT_EQ(f.size(), 54u + 12 * 2);
    EXPECT_EQ(Le32(f, 2), 78u);
    EXPECT_EQ(Le32(f, 34), 24u); // pixel block size
    // The file's first row is the picture's bottom row.
    for (int fileRow = 0; fileRow < h; fileRow++)
        for (int x = 0; x < w; x++) {
            uint32_t c = TestColour(x, h - 1 - fileRow);
            size_t at = 54 + fileRow * 12 + x * 3;
            EXPECT_EQ(uint8_t(f[at]), c & 0xFF);
            EXPECT_EQ(uint8_t(f[at + 1]), (c >> 8) & 0xFF);
            EXPECT_EQ(uint8_t(f[at + 2]), c >> 16);
        }
    EXPECT_EQ(f.substr(54 + 9, 3), std::string(3, '\0')); // padding
    Rgba decoded = DecodeWithMagick(path);
    ASSERT_EQ(decoded.width, 3u);
    ASSERT_EQ(decoded.height, 2u);
    ASSERT_EQ(decoded.pixels.size(), 24u);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            EXPECT_EQ(decoded.At(x, y), TestColour(x, y) << 8 | 0xFF);
}

TEST(BmpEncoder, PaletteAndAlphaForms) {
    CDibImage pal;
    FillPalette(pal, 5, 3, 4);
    std::string f = EncodeToString(pal, DIB_FORMAT_BMP);
    ASSERT_EQ(f.size(), 14u + 40 + 64 + 4 * 3);
    EXPECT_EQ(Le32(f, 10), 14u + 40 + 64);
    EXPECT_EQ(f.substr(54, 64), std::string(reinterpret_cast<const char*>(pal.PaletteBlock()), 64));

    CDibImage rgba;
    Fill24(rgba, 2, 2);
    rgba.CreateAlpha();
    rgba.SetAlphaAt(1, 0, 0x33);
    f = EncodeToString(rgba, DIB_FORMAT_BMP);
    ASSERT_EQ(f.size(), 54u + 16);
    EXPECT_EQ(Le32(f, 2), 70u);
    EXPECT_EQ(uint8_t(f[28]), 32); // bits per pixel
    EXPECT_EQ(Le32(f, 34), 16u);
    uint32_t c = TestColour(1, 1); // bottom row, x = 1
    EXPECT_EQ(uint8_t(f[54 + 4]), c & 0xFF);
    EXPECT_EQ(uint8_t(f[54 + 6]), c >> 16);
    EXPECT_EQ(uint8_t(f[54 + 7]), 0x33);
    EXPECT_EQ(uint8_t(f[54 + 3]), 255);
}

TEST(BmpEncoder, ShortWriteIsReported) {
    CDibImage image;
    Fill24(image, 20, 20);
    ShortStream stream(100);
    EXPECT_FALSE(image.Encode(&stream, DIB_FORMAT_BMP));
    EXPECT_STREQ(image.LastError(), "Write Error in BMP file");
}

TEST(PngEncoder, SnapshotChunksAndPixels) {
    const int w = 3, h = 4;
    auto bits = Source32(w, h, w * 4);
    DeviceBitmap bm{w, h, w * 4, 32, bits.data()};
    TempDir dir;
    std::string path = (dir / "s.png").string();
    ASSERT_TRUE(SaveBitmapAsImage(path, 1, bm));
    PngFile png = ReadPng(ReadFileBytes(path));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 3u);
    EXPECT_EQ(png.height, 4u);
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(png.interlace, PNG_INTERLACE_NONE);
    ASSERT_TRUE(png.hasBkgd);
    EXPECT_EQ(png.bkgd.red, 255);
    EXPECT_EQ(png.bkgd.green, 255);
    EXPECT_EQ(png.bkgd.blue, 255);
    ASSERT_TRUE(png.hasPhys);
    EXPECT_EQ(png.physX, 3780u);
    EXPECT_EQ(png.physY, 3780u);
    EXPECT_EQ(png.physUnit, PNG_RESOLUTION_METER);
    EXPECT_TRUE(png.palette.empty());
    EXPECT_FALSE(png.hasTransColour);
    ASSERT_EQ(png.rows[0].size(), 9u);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint32_t c = TestColour(x, y);
            EXPECT_EQ(png.rows[y][x * 3], c >> 16);
            EXPECT_EQ(png.rows[y][x * 3 + 1], (c >> 8) & 0xFF);
            EXPECT_EQ(png.rows[y][x * 3 + 2], c & 0xFF);
        }
}

TEST(PngEncoder, OptionsInterlaceAndLevel) {
    CDibImage image;
    Fill24(image, 40, 30);
    std::string sizes[4];
    for (uint32_t v = 0; v < 4; v++) {
        image.SetCodecOption(DIB_FORMAT_PNG, v << 1);
        sizes[v] = EncodeToString(image, DIB_FORMAT_PNG);
    }
    EXPECT_GT(sizes[1].size(), sizes[3].size()); // level 0 stores, level 9 compresses
    image.SetCodecOption(DIB_FORMAT_PNG, 1);
    PngFile png = ReadPng(EncodeToString(image, DIB_FORMAT_PNG));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.interlace, PNG_INTERLACE_ADAM7);
    EXPECT_EQ(png.rows[29][39 * 3], TestColour(39, 29) >> 16);
    EXPECT_EQ(png.rows[5][7 * 3 + 2], TestColour(7, 5) & 0xFF);
}

TEST(PngEncoder, PaletteImages) {
    for (uint32_t bits : {1u, 4u, 8u}) {
        CDibImage image;
        FillPalette(image, 13, 5, bits);
        PngFile png = ReadPng(EncodeToString(image, DIB_FORMAT_PNG));
        ASSERT_TRUE(png.ok) << bits;
        EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(png.bitDepth, static_cast<int>(bits));
        ASSERT_EQ(png.palette.size(), image.PaletteCount());
        EXPECT_EQ(png.palette[1].red, TestPaletteColour(1).rgbRed);
        EXPECT_EQ(png.palette[1].blue, TestPaletteColour(1).rgbBlue);
        for (uint32_t y = 0; y < 5; y++)
            for (uint32_t x = 0; x < 13; x++) {
                uint32_t bitPos = x * bits;
                uint8_t byte = png.rows[y][bitPos / 8];
                uint32_t index = (byte >> (8 - bits - bitPos % 8)) & ((1u << bits) - 1);
                EXPECT_EQ(index, TestIndex(x, y, image.PaletteCount())) << bits;
            }
    }
}

TEST(PngEncoder, GreyPalette) {
    CDibImage image;
    image.Create(4, 2, 8, 1);
    for (uint32_t i = 0; i < 256; i++)
        image.SetPaletteEntry(i, RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0});
    for (int x = 0; x < 4; x++) {
        image.SetPixelIndexAt(x, 1, uint8_t(x * 60));
        image.SetPixelIndexAt(x, 0, uint8_t(255 - x));
    }
    PngFile png = ReadPng(EncodeToString(image, DIB_FORMAT_PNG));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_GRAY);
    EXPECT_TRUE(png.palette.empty());
    EXPECT_EQ(png.rows[0], (std::vector<uint8_t>{0, 60, 120, 180}));
    EXPECT_EQ(png.rows[1], (std::vector<uint8_t>{255, 254, 253, 252}));

    // A 4-bit ramp (0,0,0)..(15,15,15) is dark, not a full grey scale: it stays a palette.
    CDibImage dark;
    dark.Create(2, 1, 4, 1);
    for (uint32_t i = 0; i < 16; i++)
        dark.SetPaletteEntry(i, RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0});
    png = ReadPng(EncodeToString(dark, DIB_FORMAT_PNG));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_PALETTE);
}

TEST(PngEncoder, TransparentIndexBecomesEntryZeroAndIsRestored) {
    CDibImage image;
    FillPalette(image, 6, 4, 8);
    image.SetTransparentIndex(7);
    std::vector<uint8_t> before(image.DibBlock(), image.DibBlock() + image.DibBlockSize());
    PngFile png = ReadPng(EncodeToString(image, DIB_FORMAT_PNG));
    ASSERT_TRUE(png.ok);
    RGBQUAD t = TestPaletteColour(7);
    EXPECT_EQ(png.palette[0].red, t.rgbRed);
    EXPECT_EQ(png.palette[7].red, TestPaletteColour(0).rgbRed);
    ASSERT_EQ(png.transAlpha.size(), 1u);
    EXPECT_EQ(png.transAlpha[0], 0);
    EXPECT_EQ(png.bkgd.red, t.rgbRed);
    EXPECT_EQ(png.bkgd.green, t.rgbGreen);
    for (uint32_t y = 0; y < 4; y++)
        for (uint32_t x = 0; x < 6; x++) {
            uint8_t want = TestIndex(x, y, 256);
            want = want == 7 ? 0 : want == 0 ? 7 : want;
            EXPECT_EQ(png.rows[y][x], want);
        }
    EXPECT_EQ(std::vector<uint8_t>(image.DibBlock(), image.DibBlock() + image.DibBlockSize()),
              before);
}

TEST(PngEncoder, AlphaPaletteAndRgbTransparency) {
    CDibImage pal;
    FillPalette(pal, 4, 4, 8);
    pal.Info().bAlphaPaletteEnabled = true;
    pal.SetPaletteEntry(3, RGBQUAD{1, 2, 3, 77});
    PngFile png = ReadPng(EncodeToString(pal, DIB_FORMAT_PNG));
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.transAlpha.size(), 256u);
    EXPECT_EQ(png.transAlpha[3], 77);

    CDibImage rgb;
    Fill24(rgb, 4, 4);
    rgb.SetTransparentIndex(0);
    rgb.SetTransparentColor(RGBQUAD{10, 20, 30, 0});
    png = ReadPng(EncodeToString(rgb, DIB_FORMAT_PNG));
    ASSERT_TRUE(png.ok);
    ASSERT_TRUE(png.hasTransColour);
    EXPECT_EQ(png.transColour.red, 30);
    EXPECT_EQ(png.transColour.blue, 10);
}

TEST(PngEncoder, AlphaPlanes) {
    CDibImage rgb;
    Fill24(rgb, 5, 3);
    rgb.CreateAlpha();
    rgb.SetAlphaAt(4, 2, 0x10); // top row, rightmost
    rgb.SetTransparentIndex(0);
    RGBQUAD t = rgb.PixelColorAtUnchecked(0, 0); // bottom-left colour is transparent
    t.rgbReserved = 0;
    rgb.SetTransparentColor(t);
    PngFile png = ReadPng(EncodeToString(rgb, DIB_FORMAT_PNG));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
    EXPECT_EQ(png.rows[0][4 * 4 + 3], 0x10);
    EXPECT_EQ(png.rows[0][4 * 4], TestColour(4, 0) >> 16);
    EXPECT_EQ(png.rows[2][0 * 4 + 3], 0); // matched the transparent colour
    EXPECT_EQ(png.rows[2][1 * 4 + 3], 255);

    CDibImage grey;
    grey.Create(3, 1, 8, 1);
    for (uint32_t i = 0; i < 256; i++)
        grey.SetPaletteEntry(i, RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0});
    grey.SetPixelIndexAt(2, 0, 99);
    grey.CreateAlpha();
    grey.SetAlphaAt(2, 0, 5);
    png = ReadPng(EncodeToString(grey, DIB_FORMAT_PNG));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_GRAY_ALPHA);
    EXPECT_EQ(png.rows[0][4], 99);
    EXPECT_EQ(png.rows[0][5], 5);

    // Palette + alpha has no PNG colour type; it is expanded to RGBA.
    CDibImage pal;
    FillPalette(pal, 3, 2, 4);
    pal.CreateAlpha();
    pal.SetAlphaAt(1, 1, 44);
    png = ReadPng(EncodeToString(pal, DIB_FORMAT_PNG));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
    RGBQUAD c = TestPaletteColour(TestIndex(1, 0, 16));
    EXPECT_EQ(png.rows[0][4], c.rgbRed);
    EXPECT_EQ(png.rows[0][6], c.rgbBlue);
    EXPECT_EQ(png.rows[0][7], 44);
}

TEST(PngEncoder, WriteFailureRestoresPaletteAndReports) {
    CDibImage image;
    FillPalette(image, 64, 64, 8);
    image.SetTransparentIndex(9);
    std::vector<uint8_t> before(image.DibBlock(), image.DibBlock() + image.DibBlockSize());
    ShortStream stream(200);
    EXPECT_FALSE(image.Encode(&stream, DIB_FORMAT_PNG));
    EXPECT_STREQ(image.LastError(), "Error saving PNG file");
    EXPECT_EQ(std::vector<uint8_t>(image.DibBlock(), image.DibBlock() + image.DibBlockSize()),
              before);
}

TEST(SaveBitmapAsImage, FailuresLeaveNoFileAndKeepOldOne) {
    TempDir dir;
    auto bits = Source32(2, 2, 8);
    DeviceBitmap bm{2, 2, 8, 32, bits.data()};
    EXPECT_FALSE(SaveBitmapAsImage((dir / "missing/x.png").string(), 1, bm));

    std::string readOnly = (dir / "ro.bmp").string();
    testing_support::WriteFileBytes(readOnly, "old");
    chmod(readOnly.c_str(), 0444);
    if (geteuid() != 0) { // root writes anyway
        EXPECT_FALSE(SaveBitmapAsImage(readOnly, 0, bm));
        EXPECT_EQ(ReadFileBytes(readOnly), "old");
    }

    struct Bad {
        DeviceBitmap bitmap;
    } bad[] = {
        {{0, 2, 8, 32, bits.data()}},
        {{2, 0, 8, 32, bits.data()}},
        {{2, 2, 4, 32, bits.data()}}, // rows shorter than their pixels
        {{2, 2, 8, 16, bits.data()}}, // fewer than three colour bytes
        {{2, 2, 8, 32, nullptr}},
        // Too large to hold: refused before a single source byte is read.
        {{9460, 9460, 9460 * 4, 32, bits.data()}},
    };
    std::string old = (dir / "old.png").string();
    testing_support::WriteFileBytes(old, "keep");
    for (const Bad& b : bad) {
        EXPECT_FALSE(SaveBitmapAsImage(old, 1, b.bitmap));
        EXPECT_EQ(ReadFileBytes(old), "keep");
    }
    std::string link = (dir / "link.png").string();
    ASSERT_EQ(symlink(old.c_str(), link.c_str()), 0);
    ASSERT_TRUE(SaveBitmapAsImage(link, 1, bm));
    EXPECT_TRUE(std::filesystem::is_symlink(link)); // the file behind it was replaced
    EXPECT_TRUE(ReadPng(ReadFileBytes(old)).ok);
    std::filesystem::remove(link);
    // A link whose file is not there yet is written through too: the link stays a link.
    std::string fresh = (dir / "fresh.png").string();
    ASSERT_EQ(symlink(fresh.c_str(), link.c_str()), 0);
    ASSERT_TRUE(SaveBitmapAsImage(link, 1, bm));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(ReadPng(ReadFileBytes(fresh)).ok);
    std::filesystem::remove(link);
    std::filesystem::remove(fresh);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2); // no temporary files left behind
}

TEST(SaveBitmapAsImage, ReplacesExistingFileAndSaves24BitSources) {
    TempDir dir;
    std::string path = (dir / "pic.png").string();
    testing_support::WriteFileBytes(path, "previous contents");
    const int w = 5, h = 3;
    std::vector<uint8_t> bits(16 * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint32_t c = TestColour(x, y);
            bits[y * 16 + x * 3] = c & 0xFF;
            bits[y * 16 + x * 3 + 1] = (c >> 8) & 0xFF;
            bits[y * 16 + x * 3 + 2] = c >> 16;
        }
    DeviceBitmap bm{w, h, 16, 24, bits.data()};
    ASSERT_TRUE(SaveBitmapAsImage(path, 1, bm));
    PngFile png = ReadPng(ReadFileBytes(path));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 5u);
    EXPECT_EQ(png.rows[2][4 * 3], TestColour(4, 2) >> 16);
}

TEST(SaveFile, HugeImageFailsWithMessage) {
    CDibImage image;
    EXPECT_EQ(image.Create(9460, 9460, 24, 1), nullptr);
    EXPECT_STREQ(image.LastError(), "DIBIMAGE_MAX_MEMORY exceeded");
    TempDir dir;
    EXPECT_FALSE(image.SaveFile((dir / "big.png").string(), DIB_FORMAT_PNG));
    EXPECT_STREQ(image.LastError(), "null image!!!");
    EXPECT_FALSE(std::filesystem::exists(dir / "big.png"));
}
