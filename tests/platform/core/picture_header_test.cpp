#include "platform/core/picture_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "tests/support/gif_bytes.h"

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

// The first frame of a GIF is found by walking its blocks, so that its size is known before
// anything is decoded; the walk stops at the frame's end.
TEST(PictureHeader, GifFirstFrameIsFoundWithoutDecoding) {
    using gif_test::Frame;
    using gif_test::Gif;
    const std::string two = Gif(10, 8, {{1, 2, 4, 3}, {0, 0, 60000, 60000, false}});
    const std::string comment = std::string("\x21\xFE\x03"
                                            "abc"
                                            "\x02"
                                            "de",
                                            9) +
                                '\0';
    const std::string withComment = two.substr(0, 19) + comment + two.substr(19);
    struct Case {
        const char* name;
        std::string bytes;
        bool found;
        long long left, top, width, height;
        bool inside;
    };
    const Case cases[] = {
        {"two frames: the first one", two, true, 1, 2, 4, 3, true},
        {"after a comment extension", withComment, true, 1, 2, 4, 3, true},
        {"local colour table", Gif(10, 8, {{0, 0, 10, 8, true, true}}), true, 0, 0, 10, 8, true},
        {"larger than its screen", Gif(100, 100, {{0, 0, 8000, 8000, false}}), true, 0, 0, 8000,
         8000, false},
        {"off the screen's edge", Gif(100, 100, {{90, 0, 20, 10}}), true, 90, 0, 20, 10, false},
        {"no frame", Gif(10, 8, {}), false, 0, 0, 0, 0, false},
        {"cut in the frame's data", two.substr(0, 40), false, 0, 0, 0, 0, false},
        {"cut in the colour table", two.substr(0, 15), false, 0, 0, 0, 0, false},
        {"a block of no kind", two.substr(0, 19) + "\x99", false, 0, 0, 0, 0, false},
        {"no gif", "GIF90a" + two.substr(6), false, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.bytes);
        GifFirstFrame frame;
        ASSERT_EQ(ReadGifFirstFrame(in, &frame), c.found);
        if (!c.found)
            continue;
        EXPECT_EQ(frame.left, c.left);
        EXPECT_EQ(frame.top, c.top);
        EXPECT_EQ(frame.width, c.width);
        EXPECT_EQ(frame.height, c.height);
        EXPECT_EQ(GifFrameInsideScreen(frame), c.inside);
    }
    // The first frame ends just before the second one's extension.
    std::istringstream in(two);
    GifFirstFrame frame;
    ASSERT_TRUE(ReadGifFirstFrame(in, &frame));
    const std::string rest = two.substr(frame.endOffset);
    EXPECT_EQ(rest.substr(0, 3), "\x21\xF9\x04");
    EXPECT_EQ(rest.size(), 8u + 10u + gif_test::FrameData({0, 0, 60000, 60000, false}).size() + 1u);
}

} // namespace
