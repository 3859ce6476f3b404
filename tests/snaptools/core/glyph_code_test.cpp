#include "snaptools/core/glyph_code.h"
#include "tests/snaptools/core/reference_glyph_cut.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// A mask from rows of '#' (set) and '.' (clear).
struct Art {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> mask;
};

Art MakeArt(const std::vector<std::string>& rows) {
    Art art;
    art.height = static_cast<int>(rows.size());
    art.width = static_cast<int>(rows[0].size());
    for (const std::string& row : rows) {
        for (char c : row)
            art.mask.push_back(c == '#' ? 1 : 0);
    }
    return art;
}

GlyphCode EncodeArt(const std::vector<std::string>& rows) {
    Art art = MakeArt(rows);
    return EncodeGlyph(GlyphBox{0, 0, art.width - 1, art.height - 1}, art.mask.data(), art.width);
}

TEST(EncodeGlyph, CodesSmallBitmaps) {
    struct Case {
        std::vector<std::string> rows;
        std::string code;
    } cases[] = {
        {{"##.", ".##"}, "33$1$0.0.4$3"},              // bits 1 1 0 0 1 1
        {{"####", "####", "####"}, "ff0f$1$0.0.12$4"}, // last byte holds the remaining 4 bits
        {{"#"}, "01$1$0.0.1$1"},
        {{"#########"}, "ff01$1$0.0.9$9"},
        {{"...", "...", "#.."}, "4000$1$0.0.1$3"}, // the stream runs on across rows: bit 6
        {{"#.......", "#......."}, "0101$1$0.0.2$8"},
        {{".#", "#."}, "06$1$0.0.2$2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeArt(c.rows), c.code) << c.rows[0];
}

TEST(EncodeGlyph, ReadsOnlyTheBoxOfALargerMask) {
    Art art = MakeArt({"#....", ".##..", "..##.", "....#"});
    EXPECT_EQ(EncodeGlyph(GlyphBox{1, 1, 3, 2}, art.mask.data(), art.width), "33$1$0.0.4$3");
    EXPECT_EQ(EncodeGlyph(GlyphBox{}, art.mask.data(), art.width), "");
    EXPECT_EQ(EncodeGlyph(GlyphBox{2, 2, 1, 2}, art.mask.data(), art.width), "");
}

TEST(DecodeGlyph, DecodesCodesAndLines) {
    struct Case {
        std::string line;
        int width, height;
        std::string dots; // row by row, '#' set
    } cases[] = {
        {"33$1$0.0.4$3", 3, 2, "##..##"}, // the fourth set dot is dot 5: 5 / 3 + 1 = 2
        {"A$33$1$0.0.4$3", 3, 2, "##..##"},
        {"ff0f$1$0.0.12$4", 4, 3, "############"},
        {"4000$1$0.0.1$3", 3, 3, "......#.."},
        {"ff$1$0.0.2$4", 4, 1, "##.."},                   // height ends where the count is reached
        {"01$1$0.0.1$20", 20, 1, "#..................."}, // wider than the hex: padded with 0
        {"F3$1$0.0.2$4", 4, 1, "##.."},                   // upper-case F counts as 0
    };
    for (const Case& c : cases) {
        GlyphMatrix glyph;
        ASSERT_TRUE(DecodeGlyph(c.line, &glyph)) << c.line;
        EXPECT_EQ(glyph.width, c.width) << c.line;
        EXPECT_EQ(glyph.height, c.height) << c.line;
        std::string dots;
        for (uint8_t d : glyph.dots)
            dots += d ? '#' : '.';
        EXPECT_EQ(dots, c.dots) << c.line;
    }
}

TEST(DecodeGlyph, RefusesWhatDoesNotDecode) {
    const char* lines[] = {
        "33$1$0.0.4$0",           // width 0
        "33$1$0.0.5$3",           // count never reached
        "33$1$0.0.0$3",           // count 0
        "33$1$0.0.-4$3",          // negative count
        "33$1$0.0.99999999999$3", // huge count saturates and is never reached
        "33$1$0.0.4$99999999999", // width beyond any picture
        "FF$1$0.0.1$3",           // upper-case digits are no set dots
        "333$1$0.0.4$3",          // odd hex length
        "33$1$0.4$3",             // two dot pieces
        "",
        "x",
    };
    for (const char* line : lines) {
        GlyphMatrix glyph;
        EXPECT_FALSE(DecodeGlyph(line, &glyph)) << line;
    }
}

TEST(DecodeGlyph, UndoesEncodeOfRandomGlyphs) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        int w = 1 + random() % 12, h = 1 + random() % 9;
        std::vector<uint8_t> mask(w * h);
        for (auto& m : mask)
            m = random() % 2;
        mask[(h - 1) * w + random() % w] = 1; // a glyph's box always has a dot in its last row
        GlyphCode code = EncodeGlyph(GlyphBox{0, 0, w - 1, h - 1}, mask.data(), w);
        GlyphMatrix glyph;
        ASSERT_TRUE(DecodeGlyph(code, &glyph)) << code;
        EXPECT_EQ(glyph.width, w);
        EXPECT_EQ(glyph.height, h);
        EXPECT_EQ(glyph.dots, mask) << code;
    }
}

TEST(GlyphToPixels, DrawsFivePixelSquares) {
    BgrImage image;
    ASSERT_TRUE(DictLineToPixels("06$1$0.0.2$2", &image)); // .# / #.
    ASSERT_EQ(image.width, 10);
    ASSERT_EQ(image.height, 10);
    auto pixel = [&](int x, int y) {
        const uint8_t* p = image.bits.data() + (y * image.width + x) * 4;
        return uint32_t{p[0]} | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    };
    EXPECT_EQ(pixel(0, 0), 0u);
    EXPECT_EQ(pixel(5, 0), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(9, 4), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(9, 5), 0u);
    EXPECT_EQ(pixel(4, 9), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(5, 9), 0u);
    EXPECT_FALSE(DictLineToPixels("33$1$0.0.4$0", &image));
}

std::vector<GlyphCode> Extract(const std::vector<std::string>& rows, int rowGap, int colGap) {
    Art art = MakeArt(rows);
    std::vector<GlyphCode> codes;
    int count = ExtractGlyphsFromMask(art.mask, art.width, art.height, rowGap, colGap, &codes);
    EXPECT_EQ(count, static_cast<int>(codes.size()));
    return codes;
}

TEST(ExtractGlyphs, JoinsAcrossGapsUpToTheBudget) {
    struct Case {
        std::vector<std::string> rows;
        int rowGap, colGap;
        std::vector<std::string> codes;
    } cases[] = {
        // One background pixel between two pixels of a row joins with column gap 1, two do not.
        {{"##.#"}, 1, 1, {"0b$1$0.0.3$4"}},
        {{"##..#"}, 1, 1, {"03$1$0.0.2$2", "01$1$0.0.1$1"}},
        {{"##..#"}, 1, 2, {"13$1$0.0.3$5"}},
        // Rows the same way with the row gap.
        {{"##", "..", "#."}, 1, 1, {"13$1$0.0.3$2"}},
        {{"##", "..", "..", "#."}, 1, 1, {"03$1$0.0.2$2", "01$1$0.0.1$1"}},
        {{"##", "..", "..", "#."}, 2, 1, {"43$1$0.0.3$2"}},
        // A gap below 1 counts as 1; both negative make one glyph of everything.
        {{"##.#"}, 0, 0, {"0b$1$0.0.3$4"}},
        {{"#.....", "......", ".....#"}, -1, -1, {"010002$1$0.0.2$6"}},
        {{"#.....", "......", ".....#"}, -1, 3, {"01$1$0.0.1$1"}},
        // The same glyph twice gives one code.
        {{"#.#...#.#"}, 1, 1, {"05$1$0.0.2$3"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Extract(c.rows, c.rowGap, c.colGap), c.codes) << c.rows[0];
        Art art = MakeArt(c.rows);
        EXPECT_EQ(ReferenceExtract(art.mask, art.width, art.height, c.rowGap, c.colGap), c.codes)
            << c.rows[0];
    }
}

TEST(ExtractGlyphs, AgreesWithTheRecursiveFillOnRandomMasks) {
    std::mt19937 random(11);
    for (int round = 0; round < 400; ++round) {
        int w = 1 + random() % 24, h = 1 + random() % 16;
        int density = 5 + random() % 50;
        std::vector<uint8_t> mask(w * h);
        for (auto& m : mask)
            m = static_cast<int>(random() % 100) < density;
        int rowGap = static_cast<int>(random() % 5) - 1,
            colGap = static_cast<int>(random() % 5) - 1;
        std::vector<GlyphCode> codes;
        std::vector<uint8_t> copy = mask;
        ExtractGlyphsFromMask(copy, w, h, rowGap, colGap, &codes);
        ASSERT_EQ(codes, ReferenceExtract(mask, w, h, rowGap, colGap))
            << "round " << round << " gaps " << rowGap << "," << colGap;
    }
}

TEST(ExtractGlyphs, AppendsToTheListAndReturnsItsSize) {
    Art art = MakeArt({"#..#"});
    std::vector<GlyphCode> codes = {"earlier"};
    EXPECT_EQ(ExtractGlyphsFromMask(art.mask, art.width, art.height, 1, 1, &codes), 2);
    EXPECT_EQ(codes, (std::vector<GlyphCode>{"earlier", "01$1$0.0.1$1"}));
    std::vector<uint8_t> wrongSize(3);
    EXPECT_EQ(ExtractGlyphsFromMask(wrongSize, 2, 2, 1, 1, &codes), -1);
}

TEST(ExtractGlyphs, ReadsWhitePixelsOfAPicture) {
    BgrImage image;
    ASSERT_TRUE(image.Create(3, 2, 4));
    auto set = [&](int x, int y, uint8_t b, uint8_t g, uint8_t r) {
        uint8_t* p = image.bits.data() + (y * 3 + x) * 4;
        p[0] = b, p[1] = g, p[2] = r, p[3] = 7;
    };
    set(0, 0, 255, 255, 255);
    set(1, 0, 255, 255, 255);
    set(2, 0, 255, 255, 254); // not quite white
    set(1, 1, 255, 255, 255);
    set(2, 1, 255, 255, 255);
    std::vector<GlyphCode> codes;
    EXPECT_EQ(ExtractGlyphs(image.View(), -1, -1, &codes), 1);
    EXPECT_EQ(codes, (std::vector<GlyphCode>{"33$1$0.0.4$3"}));
    EXPECT_EQ(ExtractGlyphs(BgrView{}, 1, 1, &codes), -1);
}

TEST(ExtractGlyphs, LargeRegionsDoNotExhaustTheStack) {
    // A serpentine line through a full-HD picture: one glyph whose fill is two million pixels deep.
    const int w = 1920, h = 1080;
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; y += 2) {
        for (int x = 0; x < w; ++x)
            mask[y * w + x] = 1;
        if (y + 1 < h)
            mask[(y + 1) * w + ((y / 2) % 2 ? 0 : w - 1)] = 1;
    }
    std::vector<GlyphCode> codes;
    EXPECT_EQ(ExtractGlyphsFromMask(mask, w, h, 1, 1, &codes), 1);
    ASSERT_EQ(codes.size(), 1u);
    GlyphMatrix glyph;
    ASSERT_TRUE(DecodeGlyph(codes[0], &glyph));
    EXPECT_EQ(glyph.width, w);
    EXPECT_EQ(glyph.height, h);
}

} // namespace
