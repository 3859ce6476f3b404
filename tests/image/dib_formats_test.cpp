// The one table of formats: file names to formats, the snapshot saver's numbers and the screen
// tools' filter; and what every encoder owes the picture it writes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "image/dib_formats.h"
#include "image/dib_image.h"
#include "tests/image/image_test_util.h"

using namespace image_test;

TEST(DibFormats, FileNamesNameFormatsWhateverTheirCase) {
    struct Case {
        const char* path;
        uint32_t id; // 0: none
        int snapshot;
    } cases[] = {
        {"shot.png", DIB_FORMAT_PNG, 1},
        {"SHOT.PNG", DIB_FORMAT_PNG, 1},
        {"dir.d/x.Bmp", DIB_FORMAT_BMP, 0},
        {"x.JPEG", DIB_FORMAT_JPG, 2},
        {"x.jpg", DIB_FORMAT_JPG, 2},
        {"x.TIFF", DIB_FORMAT_TIF, 0},
        {"x.wbmp", DIB_FORMAT_WBMP, 0},
        {"noext", 0, 0},
        {"dir.png/noext", 0, 0},
        {"x.", 0, 0},
        {"x.png.txt", 0, 0},
    };
    for (const Case& c : cases) {
        const DibFormat* format = DibFormatOfPath(c.path);
        EXPECT_EQ(format ? format->id : 0u, c.id) << c.path;
        EXPECT_EQ(DibSnapshotFormatOfPath(c.path), c.snapshot) << c.path;
    }
    EXPECT_EQ(DibSnapshotFormat(1).id, DIB_FORMAT_PNG);
    EXPECT_EQ(DibSnapshotFormat(2).id, DIB_FORMAT_JPG);
    EXPECT_EQ(DibSnapshotFormat(7).id, DIB_FORMAT_BMP);
    EXPECT_EQ(DibScreenToolsFilter(), "PNG Files (*.png)|*.png|BMP Files (*.bmp)|*.bmp");
}

namespace {

// Makes a picture in memory that held `garbage` just before: a block of the picture's size is
// filled and freed first, so the allocator hands the same bytes to the picture.
void MakeAfterGarbage(CDibImage& image, uint8_t garbage,
                      const std::function<void(CDibImage&)>& make) {
    CDibImage probe;
    make(probe);
    size_t size = probe.DibBlockSize();
    probe.ReleaseData();
    void* block = std::malloc(size);
    std::memset(block, garbage, size);
    __asm__ __volatile__("" : : "r"(block) : "memory"); // the filling must happen
    std::free(block);
    make(image);
}

void OneBit(CDibImage& image) {
    FillPalette(image, 3, 2, 1);
}
void FourBit(CDibImage& image) {
    FillPalette(image, 3, 2, 4);
}
void TrueColour(CDibImage& image) {
    Fill24(image, 3, 2);
}

} // namespace

// Row padding and the bits past a row's last pixel are written as the picture holds them: they
// must not carry what the memory held before, so the same picture always gives the same file.
TEST(DibEncoders, SamePictureGivesSameBytesWhateverTheMemoryHeld) {
    struct Case {
        const char* what;
        uint32_t type;
        void (*make)(CDibImage&);
    } cases[] = {
        {"BMP 24 bits", DIB_FORMAT_BMP, TrueColour}, {"BMP 1 bit", DIB_FORMAT_BMP, OneBit},
        {"ICO 24 bits", DIB_FORMAT_ICO, TrueColour}, {"ICO 4 bits", DIB_FORMAT_ICO, FourBit},
        {"PNG 1 bit", DIB_FORMAT_PNG, OneBit},       {"PNG 4 bits", DIB_FORMAT_PNG, FourBit},
        {"TIFF 1 bit", DIB_FORMAT_TIF, OneBit},      {"TIFF 4 bits", DIB_FORMAT_TIF, FourBit},
        {"WBMP", DIB_FORMAT_WBMP, OneBit},
    };
    for (const Case& c : cases) {
        std::string bytes[2];
        for (int i = 0; i < 2; i++) {
            CDibImage image;
            MakeAfterGarbage(image, i == 0 ? 0x00 : 0xFF, c.make);
            bool ok = false;
            bytes[i] = EncodeToString(image, c.type, &ok);
            ASSERT_TRUE(ok) << c.what << ": " << image.LastError();
        }
        EXPECT_TRUE(bytes[0] == bytes[1]) << c.what;
    }
    // The padding itself is 0: a 3-pixel row of 9 bytes is padded to 12.
    CDibImage image;
    MakeAfterGarbage(image, 0xAB, TrueColour);
    std::string bmp = EncodeToString(image, DIB_FORMAT_BMP);
    ASSERT_EQ(bmp.size(), 54u + 2 * 12);
    for (size_t row = 0; row < 2; row++)
        EXPECT_EQ(bmp.substr(54 + row * 12 + 9, 3), std::string(3, '\0')) << row;
}

// Encoders read the picture through a read-only view: writing a file in any format leaves every
// byte of the picture (header, palette, pixels, alpha plane) as it was.
TEST(DibEncoders, WritingLeavesThePictureAsItWas) {
    auto keyedTrueColour = [](CDibImage& image) {
        Fill24(image, 5, 3);
        image.CreateAlpha();
        image.SetAlphaAt(1, 1, 0x40);
        RGBQUAD key = image.PixelColorAtUnchecked(0, 0);
        key.rgbReserved = 0;
        image.SetTransparentIndex(0);
        image.SetTransparentColor(key);
    };
    auto transparentPalette = [](CDibImage& image) {
        FillPalette(image, 6, 4, 8);
        image.SetTransparentIndex(7);
    };
    std::vector<std::function<void(CDibImage&)>> pictures = {keyedTrueColour, transparentPalette,
                                                             OneBit, FourBit, TrueColour};
    const uint32_t formats[] = {DIB_FORMAT_BMP,  DIB_FORMAT_GIF, DIB_FORMAT_JPG, DIB_FORMAT_PNG,
                                DIB_FORMAT_ICO,  DIB_FORMAT_TIF, DIB_FORMAT_TGA, DIB_FORMAT_PCX,
                                DIB_FORMAT_WBMP, DIB_FORMAT_JP2, DIB_FORMAT_PNM, DIB_FORMAT_MNG,
                                DIB_FORMAT_SKA};
    for (size_t p = 0; p < pictures.size(); p++) {
        CDibImage image;
        pictures[p](image);
        const std::string block(reinterpret_cast<const char*>(image.DibBlock()),
                                image.DibBlockSize());
        const std::string alpha =
            image.HasAlpha() ? std::string(reinterpret_cast<const char*>(image.AlphaPlane()),
                                           size_t(image.Width()) * image.Height())
                             : std::string();
        for (uint32_t type : formats) {
            EncodeToString(image, type);
            EXPECT_TRUE(std::string(reinterpret_cast<const char*>(image.DibBlock()),
                                    image.DibBlockSize()) == block)
                << "picture " << p << " format " << type;
            if (!alpha.empty()) {
                EXPECT_TRUE(std::string(reinterpret_cast<const char*>(image.AlphaPlane()),
                                        alpha.size()) == alpha)
                    << "picture " << p << " format " << type;
            }
        }
    }
}
