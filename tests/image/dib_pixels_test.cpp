#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/dib_image.h"

namespace {
const RGBQUAD kBlack{0, 0, 0, 0};
const RGBQUAD kWhite{255, 255, 255, 0};
} // namespace

TEST(DibPixels, IndexLayoutByDepth) {
    struct Case {
        uint32_t bits;
        uint8_t firstByte;
        int32_t x;
        uint8_t index;
    } cases[] = {
        {4, 0xA5, 0, 0xA}, {4, 0xA5, 1, 0x5}, {1, 0x80, 0, 1},
        {1, 0x80, 1, 0},   {1, 0x01, 7, 1},   {8, 0x42, 0, 0x42},
    };
    for (const Case& c : cases) {
        CDibImage image;
        image.Create(16, 2, c.bits, 1);
        std::memset(image.Bits(), 0, image.Header().biSizeImage);
        image.Bits()[0] = c.firstByte;
        EXPECT_EQ(image.PixelIndexAt(c.x, 0), c.index) << c.bits << "/" << c.x;
    }
}

TEST(DibPixels, SetIndexMasksAndKeepsNeighbours) {
    CDibImage four;
    four.Create(4, 1, 4, 1);
    std::memset(four.Bits(), 0, 4);
    four.SetPixelIndexAt(0, 0, 0x1C); // masked to 4 bits
    four.SetPixelIndexAt(1, 0, 0x3);
    EXPECT_EQ(four.Bits()[0], 0xC3);
    four.SetPixelIndexAt(4, 0, 7); // outside: ignored
    four.SetPixelIndexAt(-1, 0, 7);
    EXPECT_EQ(four.Bits()[2], 0);

    CDibImage one;
    one.Create(10, 1, 1, 1);
    std::memset(one.Bits(), 0, 4);
    one.SetPixelIndexAt(9, 0, 3); // masked to 1 bit
    EXPECT_EQ(one.Bits()[1], 0x40);
    one.SetPixelIndexAt(9, 0, 0);
    EXPECT_EQ(one.Bits()[1], 0x00);

    CDibImage rgb;
    rgb.Create(2, 1, 24, 1);
    rgb.Bits()[0] = 9;
    rgb.SetPixelIndexAt(0, 0, 1); // no palette: nothing
    EXPECT_EQ(rgb.Bits()[0], 9);
    EXPECT_EQ(rgb.PixelIndexAt(0, 0), 0);
}

TEST(DibPixels, IndexOutsideImage) {
    CDibImage image;
    image.Create(4, 4, 8, 1);
    image.Bits()[0] = 33;
    EXPECT_EQ(image.PixelIndexAt(-1, 0), 33);
    image.SetTransparentIndex(5);
    EXPECT_EQ(image.PixelIndexAt(-1, 0), 5);
    EXPECT_EQ(image.PixelIndexAt(0, 4), 5);
}

TEST(DibPixels, PaletteEntryBounds) {
    CDibImage image;
    EXPECT_EQ(image.PaletteBlock(), nullptr);
    EXPECT_EQ(image.PaletteEntry(0), kBlack);
    image.Create(2, 2, 1, 1);
    image.SetPaletteEntry(1, RGBQUAD{1, 2, 3, 4});
    image.SetPaletteEntry(2, RGBQUAD{9, 9, 9, 9}); // beyond the 2 entries
    EXPECT_EQ(image.PaletteEntry(1), (RGBQUAD{1, 2, 3, 4}));
    EXPECT_EQ(image.PaletteEntry(2), kBlack);
    image.ZeroPaletteEntry(1);
    EXPECT_EQ(image.PaletteEntry(1), kBlack);
    RGBQUAD many[5] = {kWhite, kWhite, kWhite, kWhite, kWhite};
    image.CopyPalette(many, 5);
    EXPECT_EQ(image.PaletteEntry(1), kWhite);
}

TEST(DibPixels, GreyPaletteAndPaletteAlpha) {
    CDibImage rgb;
    rgb.Create(2, 2, 24, 1);
    EXPECT_FALSE(rgb.IsGreyPalette());
    EXPECT_FALSE(rgb.HasPaletteAlpha());
    CDibImage grey;
    grey.Create(2, 2, 8, 1);
    for (uint32_t i = 0; i < 256; i++)
        grey.SetPaletteEntry(i, RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0});
    EXPECT_TRUE(grey.IsGreyPalette());
    grey.SetPaletteEntry(200, RGBQUAD{200, 200, 201, 0});
    EXPECT_FALSE(grey.IsGreyPalette());
    grey.SetPaletteEntry(200, RGBQUAD{200, 200, 200, 7});
    EXPECT_TRUE(grey.IsGreyPalette()); // the reserved byte is not part of the test
    EXPECT_TRUE(grey.HasPaletteAlpha());
}

TEST(DibPixels, Luminance) {
    EXPECT_EQ(CompareLuminance(kBlack, kWhite), 255);
    EXPECT_EQ(CompareLuminance(kWhite, kBlack), -255);
    EXPECT_EQ(Luminance(RGBQUAD{0, 0, 255, 0}), 76);  // red
    EXPECT_EQ(Luminance(RGBQUAD{0, 255, 0, 0}), 149); // green
    EXPECT_EQ(Luminance(RGBQUAD{255, 0, 0, 0}), 29);  // blue
}

TEST(DibPixels, TransparentColour) {
    CDibImage pal;
    pal.Create(2, 2, 8, 1);
    pal.SetPaletteEntry(3, RGBQUAD{1, 2, 3, 0});
    pal.SetTransparentColor(RGBQUAD{7, 7, 7, 0});
    EXPECT_EQ(pal.TransparentColor(), (RGBQUAD{7, 7, 7, 0}));
    pal.SetTransparentIndex(3);
    EXPECT_EQ(pal.TransparentColor(), (RGBQUAD{1, 2, 3, 0}));
    CDibImage rgb;
    rgb.Create(2, 2, 24, 1);
    rgb.SetTransparentIndex(0);
    rgb.SetTransparentColor(RGBQUAD{7, 8, 9, 0});
    EXPECT_EQ(rgb.TransparentColor(), (RGBQUAD{7, 8, 9, 0}));
}

TEST(DibPixels, ColourAt) {
    CDibImage rgb;
    rgb.Create(2, 2, 24, 1);
    std::memset(rgb.Bits(), 0, rgb.Header().biSizeImage);
    uint8_t* row1 = rgb.RowPointer(1);
    row1[3] = 10, row1[4] = 20, row1[5] = 30;
    rgb.SetTransparentColor(RGBQUAD{0, 0, 0, 0x44});
    EXPECT_EQ(rgb.PixelColorAt(1, 1), (RGBQUAD{10, 20, 30, 0x44}));
    EXPECT_EQ(rgb.PixelColorAtUnchecked(1, 1), (RGBQUAD{10, 20, 30, 0}));
    ASSERT_TRUE(rgb.CreateAlpha());
    rgb.SetAlphaAt(1, 1, 0x80);
    EXPECT_EQ(rgb.PixelColorAt(1, 1, true), (RGBQUAD{10, 20, 30, 0x80}));
    EXPECT_EQ(rgb.PixelColorAt(1, 1, false), (RGBQUAD{10, 20, 30, 0x44}));
    EXPECT_EQ(rgb.PixelColorAtUnchecked(1, 1), (RGBQUAD{10, 20, 30, 0x80}));
    // Outside: pixel (0, 0) with alpha, or the transparent colour when there is an index.
    EXPECT_EQ(rgb.PixelColorAt(5, 5), (RGBQUAD{0, 0, 0, 255}));
    rgb.SetTransparentIndex(0);
    EXPECT_EQ(rgb.PixelColorAt(5, 5), (RGBQUAD{0, 0, 0, 0x44}));

    CDibImage pal;
    pal.Create(2, 2, 4, 1);
    std::memset(pal.Bits(), 0, pal.Header().biSizeImage);
    pal.SetPaletteEntry(2, RGBQUAD{5, 6, 7, 0});
    pal.SetPixelIndexAt(1, 0, 2);
    EXPECT_EQ(pal.PixelColorAt(1, 0), (RGBQUAD{5, 6, 7, 0}));
    pal.SetTransparentIndex(2);
    EXPECT_EQ(pal.PixelColorAt(-1, 0), (RGBQUAD{5, 6, 7, 0}));
    CDibImage empty;
    empty.SetTransparentColor(RGBQUAD{1, 1, 1, 1});
    EXPECT_EQ(empty.PixelColorAt(0, 0), (RGBQUAD{1, 1, 1, 1}));
}

TEST(DibPixels, NearestPaletteIndex) {
    CDibImage image;
    EXPECT_EQ(image.NearestPaletteIndex(kWhite), 0);
    image.Create(2, 2, 4, 1);
    image.SetPaletteEntry(3, RGBQUAD{100, 100, 100, 0});
    image.SetPaletteEntry(5, RGBQUAD{100, 100, 100, 0});
    image.SetPaletteEntry(7, RGBQUAD{10, 200, 30, 0});
    EXPECT_EQ(image.NearestPaletteIndex(RGBQUAD{101, 99, 100, 0}), 3); // equal distance: first
    EXPECT_EQ(image.NearestPaletteIndex(RGBQUAD{12, 190, 30, 0}), 7);
    EXPECT_EQ(image.NearestPaletteIndex(RGBQUAD{0, 0, 0, 0}), 0); // exact hit stops the search
    // A repeated colour is answered from the cache, even if the palette changed behind it.
    image.Info().last_c = RGBQUAD{50, 50, 50, 0};
    image.Info().last_c_index = 9;
    image.Info().last_c_isvalid = true;
    EXPECT_EQ(image.NearestPaletteIndex(RGBQUAD{50, 50, 50, 0}), 9);
    image.SetPaletteEntry(1, kWhite); // invalidates the cache
    EXPECT_EQ(image.NearestPaletteIndex(RGBQUAD{50, 50, 50, 0}), 0);
    // The important-colours count limits the search.
    image.Header().biClrImportant = 4;
    EXPECT_EQ(image.NearestPaletteIndex(RGBQUAD{10, 200, 30, 0}), 3);
}

TEST(DibPixels, SwapPaletteIndices) {
    CDibImage image;
    image.Create(3, 2, 8, 1);
    const uint8_t pixels[] = {0, 2, 5, 2, 0, 0};
    for (int i = 0; i < 6; i++)
        image.SetPixelIndexAt(i % 3, i / 3, pixels[i]);
    image.SetPaletteEntry(0, RGBQUAD{1, 1, 1, 0});
    image.SetPaletteEntry(2, RGBQUAD{2, 2, 2, 0});
    std::vector<uint8_t> before(image.DibBlock(), image.DibBlock() + image.DibBlockSize());
    image.SwapPaletteIndices(2, 2);
    EXPECT_EQ(std::vector<uint8_t>(image.DibBlock(), image.DibBlock() + image.DibBlockSize()),
              before);
    image.SwapPaletteIndices(0, 2);
    const uint8_t swapped[] = {2, 0, 5, 0, 2, 2};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(image.PixelIndexAt(i % 3, i / 3), swapped[i]) << i;
    EXPECT_EQ(image.PaletteEntry(0), (RGBQUAD{2, 2, 2, 0}));
    EXPECT_EQ(image.PaletteEntry(2), (RGBQUAD{1, 1, 1, 0}));
}

TEST(DibPixels, SwapRedBlueLimits) {
    CDibImage rgb;
    rgb.Create(2, 1, 24, 1);
    uint8_t buf[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    rgb.SwapRedBlue(buf, 9); // 3 x width = 6 bytes only
    const uint8_t want[9] = {3, 2, 1, 6, 5, 4, 7, 8, 9};
    EXPECT_EQ(0, std::memcmp(buf, want, 9));
    CDibImage pal;
    pal.Create(2, 1, 8, 1);
    pal.SwapRedBlue(buf, 9);
    EXPECT_EQ(0, std::memcmp(buf, want, 9));
}

TEST(DibPixels, AlphaAndSelectionPlanes) {
    CDibImage a, b;
    a.Create(3, 3, 24, 1);
    b.Create(3, 3, 24, 1);
    EXPECT_FALSE(b.CopyAlphaFrom(a)); // no plane
    a.CreateAlpha();
    a.SetAlphaAt(2, 2, 17);
    a.Info().nAlphaMax = 200;
    ASSERT_TRUE(b.CopyAlphaFrom(a));
    EXPECT_EQ(b.AlphaAt(2, 2), 17);
    EXPECT_EQ(b.Info().nAlphaMax, 200);
    CDibImage c;
    c.Create(4, 3, 24, 1);
    EXPECT_FALSE(c.CopyAlphaFrom(a)); // sizes differ
    b.DropAlpha();
    EXPECT_FALSE(b.HasAlpha());
    EXPECT_TRUE(b.DropSelection());
    EXPECT_EQ(b.Info().rSelectionBox[0], 3);
    EXPECT_EQ(b.Info().rSelectionBox[3], 3);
    EXPECT_FALSE(b.CopySelectionFrom(a));
}

TEST(DibPixels, PromoteTo8Bit) {
    for (uint32_t bits : {1u, 4u}) {
        CDibImage image(DIB_FORMAT_SKA);
        image.Create(9, 3, bits, DIB_FORMAT_SKA);
        uint32_t entries = image.PaletteCount();
        for (uint32_t i = 0; i < entries; i++)
            image.SetPaletteEntry(i, RGBQUAD{uint8_t(i), uint8_t(i * 2), 9, 0});
        for (int32_t y = 0; y < 3; y++)
            for (int32_t x = 0; x < 9; x++)
                image.SetPixelIndexAt(x, y, static_cast<uint8_t>((x + y) % entries));
        image.CreateAlpha();
        image.SetAlphaAt(4, 1, 3);
        ASSERT_TRUE(image.PromoteTo8Bit()) << bits;
        EXPECT_EQ(image.BitsPerPixel(), 8u);
        EXPECT_EQ(image.PaletteCount(), 256u);
        EXPECT_EQ(image.Type(), uint32_t(DIB_FORMAT_SKA));
        for (int32_t y = 0; y < 3; y++)
            for (int32_t x = 0; x < 9; x++)
                EXPECT_EQ(image.PixelIndexAt(x, y), (x + y) % entries);
        EXPECT_EQ(image.PaletteEntry(entries - 1),
                  (RGBQUAD{uint8_t(entries - 1), uint8_t((entries - 1) * 2), 9, 0}));
        EXPECT_EQ(image.AlphaAt(4, 1), 3);
        EXPECT_EQ(image.Header().biXPelsPerMeter, 3780);
    }
    CDibImage rgb;
    EXPECT_FALSE(rgb.PromoteTo8Bit());
    rgb.Create(2, 2, 24, 1);
    EXPECT_FALSE(rgb.PromoteTo8Bit());
    CDibImage eight;
    eight.Create(2, 2, 8, 1);
    EXPECT_TRUE(eight.PromoteTo8Bit());
}
