#include "snaptools/core/binarize.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <random>

namespace {

TEST(ParseColorText, ReadsItemsAndSkipsWhatIsNoItem) {
    struct Case {
        std::string text;
        std::vector<std::pair<uint32_t, uint32_t>> items;
    } cases[] = {
        {"", {}},
        {"0000FF", {{0x0000FF, 0}}},
        {"0000FF-101010|FFFFFF", {{0x0000FF, 0x101010}, {0xFFFFFF, 0}}},
        {"||abcdef||", {{0xABCDEF, 0}}},
        {"1-2-3|4", {{4, 0}}}, // three parts: no item
        {"-", {}},             // nothing left once empty pieces go
        {"-10", {{0x10, 0}}},  // the lone part is the colour
        {"12-", {{0x12, 0}}},
        {"\"12 34\"-0x0F", {{0x1234, 0x0F}}}, // non-digits are skipped
    };
    for (const Case& c : cases) {
        std::vector<ColorItem> items = ParseColorText(c.text);
        std::vector<std::pair<uint32_t, uint32_t>> got;
        for (const ColorItem& item : items)
            got.emplace_back(item.color, item.offset);
        EXPECT_EQ(got, c.items) << c.text;
    }
}

// One 32-bit pixel per case, bytes blue, green, red, 0x5A.
std::vector<uint8_t> Binarized(const std::vector<uint32_t>& bgr, const std::string& text,
                               int bytesPerPixel = 4) {
    BgrImage source;
    EXPECT_TRUE(source.Create(static_cast<int>(bgr.size()), 1, bytesPerPixel));
    for (size_t i = 0; i < bgr.size(); ++i) {
        uint8_t* p = source.bits.data() + i * bytesPerPixel;
        p[0] = bgr[i] >> 16 & 0xFF, p[1] = bgr[i] >> 8 & 0xFF, p[2] = bgr[i] & 0xFF;
        if (bytesPerPixel == 4)
            p[3] = 0x5A;
    }
    BgrImage out;
    EXPECT_TRUE(Binarize(source.View(), text, &out));
    return out.bits;
}

TEST(Binarize, WhitensPixelsWithinTheOffsetPerChannel) {
    // Pixels written as 0x00BBGGRR like the colour text.
    std::vector<uint32_t> pixels = {0x0000FF, 0x0000FE, 0x0100FF, 0x102030, 0x0F1F2F, 0x112233};
    struct Case {
        std::string text;
        std::string white; // one letter per pixel: W white, . black
    } cases[] = {
        {"0000FF", "W....."},               // pure red only
        {"0000FF-000001", "WW...."},        // red may be 1 lower
        {"0000FF-010000", "W.W..."},        // blue may be 1 higher
        {"102030-010101", "...WW."},        // each channel within 1
        {"102030-020303|0000FF", "W..WWW"}, // blue 2, green 3, red 3
        {"102030-020302", "...WW."},        // red 3 away is too far
        {"zz", "......"},                   // no digits: the colour 000000, which no pixel here has
        {"|", "......"},                    // no item: all black
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bits = Binarized(pixels, c.text);
        std::string white;
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint8_t* p = &bits[i * 4];
            EXPECT_EQ(p[3], 0x5A) << "the fourth byte is left alone";
            EXPECT_TRUE((p[0] == p[1] && p[1] == p[2]) && (p[0] == 0 || p[0] == 255));
            white += p[0] == 255 ? 'W' : '.';
        }
        EXPECT_EQ(white, c.white) << c.text;
    }
}

TEST(Binarize, EmptyTextKeepsTheSourceAnd24BitRowsWork) {
    std::vector<uint8_t> kept = Binarized({0x123456, 0x0000FF}, "");
    EXPECT_EQ(kept, (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x5A, 0, 0, 0xFF, 0x5A}));
    std::vector<uint8_t> rgb = Binarized({0x123456, 0x0000FF}, "0000FF", 3);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{0, 0, 0, 255, 255, 255}));
}

TEST(Binarize, BottomUpViewsAndBadViews) {
    // Two rows stored bottom-up: the view's top row is the last in memory.
    std::vector<uint8_t> memory = {0, 0, 255, 9, 1, 1, 1, 9};
    BgrView view{memory.data() + 4, 1, 2, 4, -4};
    ASSERT_TRUE(BinarizePixels(view, ParseColorText("0000FF")));
    EXPECT_EQ(memory, (std::vector<uint8_t>{255, 255, 255, 9, 0, 0, 0, 9}));

    BgrImage out;
    EXPECT_FALSE(Binarize(BgrView{}, "0000FF", &out));
    EXPECT_FALSE(Binarize(BgrView{memory.data(), 1, 1, 2, 4}, "0000FF", &out)); // 16 bits
    EXPECT_FALSE(Binarize(BgrView{memory.data(), 2, 1, 4, 4}, "0000FF", &out)); // rows overlap
    EXPECT_TRUE(out.bits.empty());
}

TEST(Binarize, AgreesWithAPlainLoopOverManyItems) {
    std::mt19937 random(3);
    std::vector<ColorItem> items;
    for (int i = 0; i < 150; ++i) // more than one word of items
        items.push_back(
            ColorItem{static_cast<uint32_t>(random()), static_cast<uint32_t>(random() % 0x202020)});
    BgrImage image;
    ASSERT_TRUE(image.Create(64, 64, 4));
    for (auto& b : image.bits)
        b = static_cast<uint8_t>(random());
    std::vector<uint8_t> expected = image.bits;
    for (size_t i = 0; i < expected.size(); i += 4) {
        bool match = false;
        for (const ColorItem& item : items) {
            bool all = true;
            for (int c = 0; c < 3; ++c) {
                int shift = 16 - 8 * c;
                int diff = std::abs(expected[i + c] - static_cast<int>(item.color >> shift & 0xFF));
                all = all && diff <= static_cast<int>(item.offset >> shift & 0xFF);
            }
            match = match || all;
        }
        expected[i] = expected[i + 1] = expected[i + 2] = match ? 255 : 0;
    }
    ASSERT_TRUE(BinarizePixels(image.View(), items));
    EXPECT_EQ(image.bits, expected);
}

} // namespace

namespace {

TEST(BgrPixels, ConvertsRgbRowsAndReadsPickColours) {
    const uint8_t rgb[] = {255, 0, 0, 1, 2, 3}; // red, then r=1 g=2 b=3
    BgrImage image;
    ASSERT_TRUE(CopyRgbPixels(rgb, 2, 1, &image));
    EXPECT_EQ(image.bits, (std::vector<uint8_t>{0, 0, 255, 0, 3, 2, 1, 0}));
    EXPECT_EQ(PixelColor(image.View(), 0, 0), 0x0000FFu); // red in the 0x00BBGGRR layout
    EXPECT_EQ(PixelColor(image.View(), 1, 0), 0x030201u);
    EXPECT_EQ(PixelColor(image.View(), 2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(PixelColor(image.View(), 0, -1), 0xFFFFFFFFu);
    EXPECT_FALSE(CopyRgbPixels(rgb, 0, 1, &image));
}

} // namespace
