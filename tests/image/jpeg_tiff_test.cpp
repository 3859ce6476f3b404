#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <tiffio.h>

#include "image/dib_image.h"
#include "tests/image/image_test_util.h"
#include "tests/support/test_support.h"

using namespace image_test;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

struct Jpeg {
    bool ok = false;
    uint32_t width = 0, height = 0;
    int components = 0;
    bool progressive = false, arithmetic = false;
    int densityUnit = -1, xDensity = 0;
    int hSamp = 0, vSamp = 0;
    std::vector<uint8_t> pixels; // top row first
};

Jpeg DecodeJpeg(const std::string& bytes) {
    Jpeg out;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK) {
        out.progressive = cinfo.progressive_mode;
        out.arithmetic = cinfo.arith_code;
        out.densityUnit = cinfo.density_unit;
        out.xDensity = cinfo.X_density;
        out.hSamp = cinfo.comp_info[0].h_samp_factor;
        out.vSamp = cinfo.comp_info[0].v_samp_factor;
        jpeg_start_decompress(&cinfo);
        out.width = cinfo.output_width;
        out.height = cinfo.output_height;
        out.components = cinfo.output_components;
        size_t stride = static_cast<size_t>(out.width) * out.components;
        out.pixels.resize(stride * out.height);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = &out.pixels[cinfo.output_scanline * stride];
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        out.ok = true;
    }
    jpeg_destroy_decompress(&cinfo);
    return out;
}

// A smooth picture, so a lossy coder keeps it close.
void FillSmooth(CDibImage& image, uint32_t w, uint32_t h) {
    image.Create(w, h, 24, 1);
    for (uint32_t ty = 0; ty < h; ty++)
        for (uint32_t x = 0; x < w; x++) {
            uint8_t* p = image.RowPointer(h - 1 - ty) + x * 3;
            p[0] = uint8_t(x * 4), p[1] = uint8_t(ty * 4), p[2] = uint8_t(200 - x - ty);
        }
}

struct Tiff {
    bool ok = false;
    uint32_t width = 0, height = 0;
    uint16_t compression = 0, photometric = 0, samples = 0, bits = 0, predictor = 1;
    std::vector<uint32_t> rgba; // ABGR words from libtiff, top row first
};

Tiff DecodeTiff(const std::string& bytes) {
    Tiff out;
    TempDir dir;
    std::string path = (dir / "t.tif").string();
    WriteFileBytes(path, bytes);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return out;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &out.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &out.height);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &out.compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &out.photometric);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &out.samples);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &out.bits);
    TIFFGetField(tif, TIFFTAG_PREDICTOR, &out.predictor);
    out.rgba.resize(static_cast<size_t>(out.width) * out.height);
    out.ok = TIFFReadRGBAImageOriented(tif, out.width, out.height, out.rgba.data(),
                                       ORIENTATION_TOPLEFT, 0) == 1;
    TIFFClose(tif);
    return out;
}

uint32_t TiffRgb(uint32_t abgr) {
    return (TIFFGetR(abgr) << 16) | (TIFFGetG(abgr) << 8) | TIFFGetB(abgr);
}

} // namespace

TEST(JpegEncoder, RgbRoundTripWithinTolerance) {
    CDibImage image;
    FillSmooth(image, 33, 17);
    bool ok = false;
    Jpeg jpeg = DecodeJpeg(EncodeToString(image, DIB_FORMAT_JPG, &ok));
    ASSERT_TRUE(ok) << image.LastError();
    ASSERT_TRUE(jpeg.ok);
    EXPECT_EQ(jpeg.width, 33u);
    EXPECT_EQ(jpeg.height, 17u);
    EXPECT_EQ(jpeg.components, 3);
    EXPECT_EQ(jpeg.densityUnit, 1);
    EXPECT_EQ(jpeg.xDensity, 96);
    EXPECT_EQ(jpeg.hSamp, 2);
    EXPECT_EQ(jpeg.vSamp, 2);
    for (uint32_t y = 0; y < 17; y += 4)
        for (uint32_t x = 0; x < 33; x += 4) {
            const uint8_t* p = &jpeg.pixels[(y * 33 + x) * 3];
            EXPECT_NEAR(p[0], 200 - int(x) - int(y), 12) << x << "," << y; // red
            EXPECT_NEAR(p[1], int(y * 4), 12);
            EXPECT_NEAR(p[2], int(x * 4), 12);
        }
}

TEST(JpegEncoder, OptionWords) {
    struct Case {
        uint32_t option;
        bool progressive, arithmetic;
        int h, v;
    } cases[] = {{0x10, true, false, 2, 2},
                 {0x2, false, true, 2, 2},
                 {0x1000, false, false, 2, 1},
                 {0x2000, false, false, 1, 1},
                 {0x8 | 0x1, false, false, 2, 2}};
    for (const Case& c : cases) {
        CDibImage image;
        FillSmooth(image, 20, 20);
        image.SetCodecOption(DIB_FORMAT_JPG, c.option);
        Jpeg jpeg = DecodeJpeg(EncodeToString(image, DIB_FORMAT_JPG));
        ASSERT_TRUE(jpeg.ok) << c.option;
        EXPECT_EQ(jpeg.progressive, c.progressive) << c.option;
        EXPECT_EQ(jpeg.arithmetic, c.arithmetic) << c.option;
        EXPECT_EQ(jpeg.hSamp, c.h) << c.option;
        EXPECT_EQ(jpeg.vSamp, c.v) << c.option;
    }
    CDibImage grey;
    FillSmooth(grey, 8, 8);
    grey.SetCodecOption(DIB_FORMAT_JPG, 0x4);
    EXPECT_EQ(DecodeJpeg(EncodeToString(grey, DIB_FORMAT_JPG)).components, 1);
}

TEST(JpegEncoder, GreyPaletteAndRefusals) {
    CDibImage grey;
    grey.Create(16, 8, 8, 1);
    for (uint32_t i = 0; i < 256; i++)
        grey.SetPaletteEntry(i, RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0});
    for (uint32_t y = 0; y < 8; y++)
        for (uint32_t x = 0; x < 16; x++)
            grey.SetPixelIndexAt(x, 7 - y, uint8_t(x * 10 + y));
    Jpeg jpeg = DecodeJpeg(EncodeToString(grey, DIB_FORMAT_JPG));
    ASSERT_TRUE(jpeg.ok);
    EXPECT_EQ(jpeg.components, 1);
    EXPECT_NEAR(jpeg.pixels[3 * 16 + 5], 53, 6);

    CDibImage pal;
    FillPalette(pal, 4, 4, 8);
    CDibImage greyFour; // (0..15) ramp at 4 bits: packed nibbles are not grey samples
    greyFour.Create(4, 4, 4, 1);
    for (uint32_t i = 0; i < 16; i++)
        greyFour.SetPaletteEntry(i, RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0});
    for (CDibImage* image : {&pal, &greyFour}) {
        bool ok = true;
        EXPECT_EQ(EncodeToString(*image, DIB_FORMAT_JPG, &ok), "");
        EXPECT_FALSE(ok);
        EXPECT_STREQ(image->LastError(), "JPEG can save only RGB or GreyScale images");
    }
}

TEST(JpegEncoder, WriteFailureCarriesLibjpegMessage) {
    class Refusing : public CDibMemStream {
        size_t Write(const void*, size_t, size_t) override { return 0; }
    } stream;
    CDibImage image;
    FillSmooth(image, 200, 200);
    EXPECT_FALSE(image.Encode(&stream, DIB_FORMAT_JPG));
    EXPECT_STREQ(image.LastError(), "Output file write error --- out of disk space?");
}

TEST(TiffEncoder, LosslessDepths) {
    struct Case {
        uint32_t bits;
        uint16_t compression, photometric, samples, predictor;
    } cases[] = {
        {24, COMPRESSION_JPEG, PHOTOMETRIC_RGB, 3, 1},
        {8, COMPRESSION_LZW, PHOTOMETRIC_PALETTE, 1, 2},
        {4, COMPRESSION_LZW, PHOTOMETRIC_PALETTE, 1, 1},
    };
    for (const Case& c : cases) {
        CDibImage image;
        if (c.bits == 24)
            Fill24(image, 13, 9);
        else
            FillPalette(image, 13, 9, c.bits);
        Tiff tiff = DecodeTiff(EncodeToString(image, DIB_FORMAT_TIF));
        ASSERT_TRUE(tiff.ok) << c.bits;
        EXPECT_EQ(tiff.width, 13u);
        EXPECT_EQ(tiff.height, 9u);
        EXPECT_EQ(tiff.compression, c.compression) << c.bits;
        EXPECT_EQ(tiff.photometric, c.photometric) << c.bits;
        EXPECT_EQ(tiff.samples, c.samples) << c.bits;
        EXPECT_EQ(tiff.predictor, c.predictor) << c.bits;
        if (c.bits == 24)
            continue; // lossy; checked below with LZW
        for (uint32_t y = 0; y < 9; y++)
            for (uint32_t x = 0; x < 13; x++)
                ASSERT_EQ(TiffRgb(tiff.rgba[y * 13 + x]),
                          Rgb(TestPaletteColour(TestIndex(x, y, image.PaletteCount()))))
                    << c.bits << " " << x << "," << y;
    }
    CDibImage rgb;
    Fill24(rgb, 13, 9);
    rgb.SetCodecOption(DIB_FORMAT_TIF, COMPRESSION_LZW);
    Tiff tiff = DecodeTiff(EncodeToString(rgb, DIB_FORMAT_TIF));
    ASSERT_TRUE(tiff.ok);
    EXPECT_EQ(tiff.predictor, 2);
    for (uint32_t y = 0; y < 9; y++)
        for (uint32_t x = 0; x < 13; x++)
            ASSERT_EQ(TiffRgb(tiff.rgba[y * 13 + x]), TestColour(x, y)) << x << "," << y;
}

TEST(TiffEncoder, BilevelAndGreyAndAlpha) {
    for (bool whiteFirst : {false, true}) {
        CDibImage bw;
        FillPalette(bw, 21, 5, 1);
        RGBQUAD black{0, 0, 0, 0}, white{255, 255, 255, 0};
        bw.SetPaletteEntry(0, whiteFirst ? white : black);
        bw.SetPaletteEntry(1, whiteFirst ? black : white);
        std::vector<uint8_t> before(bw.DibBlock(), bw.DibBlock() + bw.DibBlockSize());
        Tiff tiff = DecodeTiff(EncodeToString(bw, DIB_FORMAT_TIF));
        ASSERT_TRUE(tiff.ok);
        EXPECT_EQ(tiff.compression, COMPRESSION_CCITTFAX4);
        EXPECT_EQ(tiff.photometric, PHOTOMETRIC_MINISWHITE);
        for (uint32_t y = 0; y < 5; y++)
            for (uint32_t x = 0; x < 21; x++)
                ASSERT_EQ(TiffRgb(tiff.rgba[y * 21 + x]), Rgb(bw.PaletteEntry(TestIndex(x, y, 2))));
        EXPECT_EQ(std::vector<uint8_t>(bw.DibBlock(), bw.DibBlock() + bw.DibBlockSize()), before);
    }
    CDibImage grey;
    grey.Create(6, 2, 8, 1);
    for (uint32_t i = 0; i < 256; i++)
        grey.SetPaletteEntry(i, RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0});
    grey.SetPixelIndexAt(5, 1, 123);
    Tiff tiff = DecodeTiff(EncodeToString(grey, DIB_FORMAT_TIF));
    ASSERT_TRUE(tiff.ok);
    EXPECT_EQ(tiff.photometric, PHOTOMETRIC_MINISBLACK);
    EXPECT_EQ(TiffRgb(tiff.rgba[5]), 0x7B7B7Bu);

    CDibImage rgba;
    Fill24(rgba, 4, 3);
    rgba.CreateAlpha();
    rgba.SetAlphaAt(3, 2, 0x20);
    rgba.SetCodecOption(DIB_FORMAT_TIF, COMPRESSION_LZW);
    tiff = DecodeTiff(EncodeToString(rgba, DIB_FORMAT_TIF));
    ASSERT_TRUE(tiff.ok);
    EXPECT_EQ(tiff.samples, 4);
    EXPECT_EQ(TIFFGetA(tiff.rgba[3]), 0x20u);
    EXPECT_EQ(TiffRgb(tiff.rgba[4]), TestColour(0, 1));
}
