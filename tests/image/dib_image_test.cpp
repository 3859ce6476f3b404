#include <gtest/gtest.h>

#include <cstring>

#include "image/dib_codecs.h"
#include "image/dib_image.h"

TEST(DibImage, ResetGivesDefaults) {
    CDibImage image(DIB_FORMAT_PNG);
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.Type(), 4u);
    EXPECT_FLOAT_EQ(image.JpegQuality(), 90.0f);
    EXPECT_EQ(image.TransparentIndex(), -1);
    EXPECT_EQ(image.Info().nAlphaMax, 255);
    EXPECT_TRUE(image.Info().bEnabled);
    EXPECT_EQ(image.Info().nJpegScale, 1);
    EXPECT_EQ(image.Info().xDPI, 96);
    EXPECT_EQ(image.Header().biXPelsPerMeter, 3780);
    EXPECT_EQ(image.Header().biYPelsPerMeter, 3780);
    EXPECT_TRUE(image.Info().bLittleEndianHost);
}

TEST(DibImage, CreateNormalisesDepthAndRowLength) {
    struct Case {
        uint32_t width, bits, depth, entries, rowLength;
    } cases[] = {
        {33, 0, 1, 2, 8},   {33, 1, 1, 2, 8},   {5, 2, 4, 16, 4},   {5, 3, 4, 16, 4},
        {5, 4, 4, 16, 4},   {5, 5, 8, 256, 8},  {5, 8, 8, 256, 8},  {3, 16, 24, 0, 12},
        {3, 24, 24, 0, 12}, {3, 32, 24, 0, 12}, {4, 24, 24, 0, 12},
    };
    for (const Case& c : cases) {
        CDibImage image;
        ASSERT_NE(image.Create(c.width, 2, c.bits, DIB_FORMAT_TGA), nullptr) << c.bits;
        EXPECT_EQ(image.BitsPerPixel(), c.depth) << c.bits;
        EXPECT_EQ(image.PaletteCount(), c.entries) << c.bits;
        EXPECT_EQ(image.RowLength(), c.rowLength) << c.width << "x" << c.bits;
        EXPECT_EQ(image.Header().biSizeImage, c.rowLength * 2);
        EXPECT_EQ(image.Type(), 7u);
        EXPECT_EQ(image.Bits(), image.DibBlock() + 40 + c.entries * 4);
        // The block starts with the header copy; the palette is cleared.
        BITMAPINFOHEADER inBlock;
        std::memcpy(&inBlock, image.DibBlock(), 40);
        EXPECT_EQ(inBlock.biBitCount, c.depth);
        EXPECT_EQ(inBlock.biXPelsPerMeter, 3780);
        for (uint32_t i = 0; i < c.entries; i++)
            EXPECT_EQ(image.PaletteEntry(i), (RGBQUAD{0, 0, 0, 0}));
        EXPECT_EQ(image.Info().rSelectionBox[0], static_cast<int32_t>(c.width));
        EXPECT_EQ(image.Info().rSelectionBox[3], 2);
    }
}

TEST(DibImage, CreateRefusesEmptyAndHugeImages) {
    struct Case {
        uint32_t width, height, bits;
        const char* error;
    } cases[] = {
        {0, 5, 24, "CDibImage::Create : width and height must be greater than zero"},
        {5, 0, 24, "CDibImage::Create : width and height must be greater than zero"},
        {9460, 9460, 24, "DIBIMAGE_MAX_MEMORY exceeded"},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 24, "DIBIMAGE_MAX_MEMORY exceeded"},
        {0x80000000u, 1, 1, "DIBIMAGE_MAX_MEMORY exceeded"},
        // 1 bit per pixel but each 1-pixel row still takes 4 bytes: 1 GB of rows.
        {1, 0x10000000u, 1, "DIBIMAGE_MAX_MEMORY exceeded"},
    };
    for (const Case& c : cases) {
        CDibImage image;
        EXPECT_EQ(image.Create(c.width, c.height, c.bits, 1), nullptr);
        EXPECT_STREQ(image.LastError(), c.error) << c.width << "x" << c.height;
        EXPECT_FALSE(image.IsValid());
    }
    CDibImage big;
    EXPECT_NE(big.Create(8192, 8192, 24, 1), nullptr); // 201326592 bytes is within the limit
}

TEST(DibImage, SharedImageNeverFreesOwnersData) {
    CDibImage owner;
    owner.Create(4, 4, 8, DIB_FORMAT_BMP);
    owner.SetPixelIndexAt(1, 1, 77);
    {
        auto* codec = new CDibImage(DIB_FORMAT_BMP);
        codec->AttachShared(&owner);
        EXPECT_TRUE(codec->IsShared());
        EXPECT_EQ(codec->DibBlock(), owner.DibBlock());
        EXPECT_EQ(codec->Create(2, 2, 24, 1), nullptr);
        EXPECT_FALSE(codec->ReleaseData());
        EXPECT_FALSE(codec->ReleaseFrames());
        EXPECT_FALSE(codec->CopyFrom(owner));
        delete codec;
    }
    EXPECT_EQ(owner.PixelIndexAt(1, 1), 77);
    EXPECT_EQ(owner.Width(), 4u);
}

TEST(DibImage, CopyFromMakesOwningCopy) {
    CDibImage source;
    source.Create(3, 2, 4, DIB_FORMAT_ICO);
    source.SetPaletteEntry(3, RGBQUAD{1, 2, 3, 4});
    source.SetPixelIndexAt(2, 1, 3);
    source.CreateAlpha();
    source.SetAlphaAt(2, 1, 9);
    source.SetFrames(
        new CDibImage* [3] { new CDibImage(), new CDibImage(), new CDibImage() }, 3);
    CDibImage copy;
    copy.SetFrames(
        new CDibImage* [1] { new CDibImage() }, 1);
    ASSERT_TRUE(copy.CopyFrom(source));
    EXPECT_EQ(copy.FrameCount(), 1); // its own frames, not the source's count
    EXPECT_NE(copy.DibBlock(), source.DibBlock());
    EXPECT_FALSE(copy.IsShared());
    EXPECT_EQ(copy.Type(), 5u);
    EXPECT_EQ(copy.PixelIndexAt(2, 1), 3);
    EXPECT_EQ(copy.PaletteEntry(3), (RGBQUAD{1, 2, 3, 4}));
    ASSERT_TRUE(copy.HasAlpha());
    EXPECT_NE(copy.AlphaPlane(), source.AlphaPlane());
    EXPECT_EQ(copy.AlphaAt(2, 1), 9);
}

TEST(DibImage, TakeOverMovesDataAndFrames) {
    CDibImage target;
    target.Create(2, 2, 24, 1);
    auto** ownFrames = new CDibImage* [1] { new CDibImage() };
    target.SetFrames(ownFrames, 1);

    CDibImage source;
    source.Create(5, 3, 8, DIB_FORMAT_GIF);
    source.SetPixelIndexAt(4, 2, 200);
    auto** frames = new CDibImage* [3] { new CDibImage(), new CDibImage(), new CDibImage() };
    source.SetFrames(frames, 3);
    uint8_t* block = source.DibBlock();

    ASSERT_TRUE(target.TakeOver(source));
    EXPECT_EQ(target.DibBlock(), block);
    EXPECT_EQ(target.Width(), 5u);
    EXPECT_EQ(target.PixelIndexAt(4, 2), 200);
    EXPECT_EQ(target.FrameCount(), 3);
    EXPECT_EQ(target.Frame(2), frames[2]);
    EXPECT_FALSE(source.IsValid());
    EXPECT_EQ(source.Width(), 0u);
    EXPECT_EQ(source.FrameCount(), 0);
}

TEST(DibImage, RowPointerChecksRow) {
    CDibImage image;
    EXPECT_EQ(image.RowPointer(0), nullptr);
    image.Create(3, 4, 24, 1);
    EXPECT_EQ(image.RowPointer(0), image.Bits());
    EXPECT_EQ(image.RowPointer(3), image.Bits() + 36);
    EXPECT_EQ(image.RowPointer(4), nullptr);
}

TEST(DibImage, SwapHeaderBytesOnlyOnBigEndianHosts) {
    CDibImage image;
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biPlanes = 1;
    image.SwapHeaderBytes(h);
    EXPECT_EQ(h.biSize, 40u);
    image.Info().bLittleEndianHost = false;
    image.SwapHeaderBytes(h);
    EXPECT_EQ(h.biSize, 0x28000000u);
    EXPECT_EQ(h.biPlanes, 0x0100);
}

TEST(DibImage, OptionIndexTable) {
    struct Case {
        uint32_t id, index;
    } cases[] = {{0, 0},   {1, 1},   {15, 15}, {16, 0}, {17, 16},
                 {18, 17}, {19, 18}, {20, 19}, {21, 0}, {1000, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CDibImage::TypeToOptionIndex(c.id), c.index) << c.id;
}

TEST(DibImage, EncodeRefusesUnknownAndUnsupportedFormats) {
    CDibImage image;
    image.Create(2, 2, 24, 1);
    CDibMemStream stream;
    struct Case {
        uint32_t id;
        const char* error;
    } cases[] = {{0, "Encode: Unknown format"},  {16, "Encode: Unknown format"},
                 {21, "Encode: Unknown format"}, {10, "Save WMF not supported"},
                 {19, "Save RAW not supported"}, {20, "Save PSD not supported"}};
    for (const Case& c : cases) {
        image.SetLastError("");
        EXPECT_FALSE(image.Encode(&stream, c.id));
        EXPECT_STREQ(image.LastError(), c.error) << c.id;
    }
    EXPECT_EQ(stream.Size(), 0);
    // Without a stream the refusing codecs leave no text.
    image.SetLastError("");
    EXPECT_FALSE(image.Encode(nullptr, 10));
    EXPECT_STREQ(image.LastError(), "");
    EXPECT_TRUE(image.IsValid());
}

TEST(DibImage, EncodersCheckStreamAndPixels) {
    const uint32_t ids[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 17, 18};
    for (uint32_t id : ids) {
        CDibImage image;
        image.Create(8, 8, id == 9 ? 1 : 24, 1);
        EXPECT_FALSE(image.Encode(nullptr, id));
        EXPECT_STREQ(image.LastError(), "null file handler") << id;
        CDibImage empty;
        CDibMemStream stream;
        EXPECT_FALSE(empty.Encode(&stream, id));
        EXPECT_STREQ(empty.LastError(), "null image!!!") << id;
        EXPECT_EQ(stream.Size(), 0) << id;
    }
}
