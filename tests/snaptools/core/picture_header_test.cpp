#include "snaptools/core/picture_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

TEST(PictureHeader, ReadsTheSizeOfEachFormatFromItsFirstBytes) {
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + Bytes({0, 0, 0, 13}) + "IHDR" +
                            Bytes({0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20, 8, 2, 0, 0, 0});
    const std::string jpeg = Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0,  4, 'J',  'F',  0xFF, 0xFE, 0,
                                    2,    0xFF, 0xC2, 0,    11, 8, 0x01, 0x2C, 0x02, 0x58, 3});
    const std::string gif = "GIF89a" + Bytes({0x40, 0x01, 0xF0, 0x00, 0, 0});
    const std::string bmpTopDown =
        "BM" + std::string(12, '\0') + Bytes({40, 0, 0, 0, 0x20, 0, 0, 0, 0xF6, 0xFF, 0xFF, 0xFF});
    const std::string bmpCore =
        "BM" + std::string(12, '\0') + Bytes({12, 0, 0, 0, 5, 0, 7, 0}) + std::string(6, '\0');
    const std::string tiff = "II*" + Bytes({0, 8, 0, 0, 0, 2, 0, 0, 1, 3, 0, 1,    0,    0, 0, 100,
                                            0, 0, 0, 1, 1, 4, 0, 1, 0, 0, 0, 0x10, 0x27, 0, 0});
    struct Case {
        const char* name;
        std::string head;
        PictureFormat format;
        bool sizeKnown;
        long long width, height;
    };
    const Case cases[] = {
        {"png", png, PictureFormat::kPng, true, 20000, 20000},
        {"png cut in its header", png.substr(0, 20), PictureFormat::kPng, false, 0, 0},
        {"progressive jpeg after other segments", jpeg, PictureFormat::kJpeg, true, 600, 300},
        {"jpeg without a frame", jpeg.substr(0, 12), PictureFormat::kJpeg, false, 0, 0},
        {"gif", gif, PictureFormat::kGif, true, 320, 240},
        {"top-down bmp", bmpTopDown + std::string(4, '\0'), PictureFormat::kBmp, true, 32, 10},
        {"old bmp header", bmpCore, PictureFormat::kBmp, true, 5, 7},
        {"tiff", tiff, PictureFormat::kTiff, true, 100, 10000},
        {"pnm with a comment", "P6\n# made by hand\n640 480\n255\n", PictureFormat::kPnm, true, 640,
         480},
        {"pnm without numbers", "P6\nxx", PictureFormat::kPnm, false, 0, 0},
        {"pcx", Bytes({0x0A, 5, 1, 8, 0, 0, 0, 0, 0x3F, 1, 0xC7, 0}), PictureFormat::kPcx, true,
         320, 200},
        {"text", "hello", PictureFormat::kUnknown, false, 0, 0},
        {"empty", "", PictureFormat::kUnknown, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureHeader h = ReadPictureHeader(c.head);
        EXPECT_EQ(h.format, c.format);
        EXPECT_EQ(h.sizeKnown, c.sizeKnown);
        EXPECT_EQ(h.width, c.width);
        EXPECT_EQ(h.height, c.height);
    }
}

} // namespace
