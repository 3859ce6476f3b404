// Text recognition on small made-up screens: which glyphs count where several could be read,
// the reading order, finding texts, and what a hostile request or dictionary is answered.

#include <gtest/gtest.h>

#include <set>

#include "agent/core/text_recognition.h"
#include "protocol/frame.h"
#include "snaptools/core/dict_file.h"
#include "snaptools/core/glyph_code.h"

namespace {

// A black screen with white dots where the rows of the drawing hold "#".
BgrImage Screen(const std::vector<std::string>& rows) {
    BgrImage screen;
    screen.Create(int(rows[0].size()), int(rows.size()), 4);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == '#')
                std::fill_n(screen.bits.begin() + ptrdiff_t(screen.Stride() * y + x * 4), 3,
                            uint8_t{255});
    return screen;
}

// The code of a drawn glyph, as the dictionary tool writes it.
GlyphCode Code(const std::vector<std::string>& rows) {
    std::vector<uint8_t> mask;
    for (const std::string& row : rows)
        for (char c : row)
            mask.push_back(c == '#');
    GlyphBox box{0, 0, int(rows[0].size()) - 1, int(rows.size()) - 1};
    return EncodeGlyph(box, mask.data(), int(rows[0].size()));
}

std::vector<DictGlyph> Glyphs(const GlyphDict& dict) {
    std::string bytes, error;
    EXPECT_TRUE(FormatDictBytes(dict, &bytes));
    std::vector<DictGlyph> glyphs;
    EXPECT_TRUE(LoadGlyphs(bytes, &glyphs, &error)) << error;
    return glyphs;
}

const std::vector<std::string> kBar = {"#", "#", "#"};       // "1"
const std::vector<std::string> kBox = {"###", "#.#", "###"}; // "0"
const std::vector<std::string> kTee = {"###", ".#.", ".#."}; // "T"

struct Read {
    bool done;
    std::string text;
    std::vector<TextLine> lines;
};

Read Recognise(const BgrImage& screen, const std::vector<DictGlyph>& glyphs, double similarity,
               uint64_t work = kScriptRecognitionWork) {
    BgrImage copy = screen;
    ScreenRect all = SearchRange(0, 0, 0, 0, copy.width, copy.height);
    WorkBudget budget{work};
    Read read;
    read.done =
        RecogniseGlyphs(copy.View(), all, glyphs, "FFFFFF", similarity, &budget, &read.lines);
    read.text = LinesText(read.lines, glyphs);
    return read;
}

TEST(TextRecognition, GlyphsAreReadLineByLineAndAGlyphInsideALargerOneDoesNotCount) {
    std::vector<DictGlyph> glyphs =
        Glyphs({{Code(kBar), "1"}, {Code(kBox), "0"}, {Code(kTee), "T"}});
    struct Case {
        const char* name;
        std::vector<std::string> screen;
        double similarity;
        std::string text;
    };
    const std::vector<Case> cases = {
        // The bar fits into each side of the box; the box, with more dots, is read instead.
        {"box and bar", {"###.#.", "#.#.#.", "###.#."}, 1.0, "01"},
        // Rows that overlap are one line, read left to right; a lower line comes after.
        {"two lines",
         {"#...###", "#...#.#", "#.#.###", "..#....", "..#....", ".......", "###....", ".#.....",
          ".#....."},
         1.0,
         "110T"},
        // One dot off: found at 8/9 agreement, not at 9/9.
        {"damaged at 0.85", {"###", "#.#", "#.#"}, 0.85, "0"},
        {"damaged at 1.0", {"###", "#.#", "#.#"}, 1.0, "11"},
        {"nothing", {"....", "...."}, 0.9, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Read read = Recognise(Screen(c.screen), glyphs, c.similarity);
        EXPECT_TRUE(read.done);
        EXPECT_EQ(read.text, c.text);
    }
}

TEST(TextRecognition, FindTextTakesTheFirstTextThatARunOfGlyphsSpells) {
    std::vector<DictGlyph> glyphs = Glyphs({{Code(kBar), "1"}, {Code(kBox), "0"}});
    Read read = Recognise(Screen({"#.###.#.###", "#.#.#.#.#.#", "#.###.#.###"}), glyphs, 1.0);
    ASSERT_EQ(read.text, "1010");
    struct Case {
        std::string texts;
        TextHit hit;
    };
    const std::vector<Case> cases = {
        {"01", {0, 2, 0}},      {"9|10", {1, 0, 0}}, {"||010", {2, 2, 0}},
        {"0101", {-1, -1, -1}}, {"", {-1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts);
        TextHit hit = FindText(read.lines, glyphs, c.texts);
        EXPECT_EQ(hit.index, c.hit.index);
        EXPECT_EQ(hit.x, c.hit.x);
        EXPECT_EQ(hit.y, c.hit.y);
    }
}

TEST(TextRecognition, WorkBeyondTheBudgetIsRefusedInsteadOfDone) {
    std::vector<DictGlyph> glyphs = Glyphs({{Code(kBar), "1"}});
    BgrImage screen = Screen(std::vector<std::string>(40, std::string(40, '#')));
    EXPECT_FALSE(Recognise(screen, glyphs, 0.0, 1000).done);
    EXPECT_TRUE(Recognise(screen, glyphs, 1.0).done);
}

TEST(TextRecognition, DictionariesThatCannotBeReadSayWhy) {
    struct Case {
        std::string bytes;
        bool ok;
        std::string error;
        size_t glyphs;
    };
    const std::vector<Case> cases = {
        {"1$07$1$0.0.3$1\r\n" + Code(kBox) + "\r\n", true, "",
         1}, // a code without text is left out
        {"1$07$1$0.0.3$1\r\nbroken\r\n", false, "字库第2行不是字库格式", 0},
        {"x$ff$1$0.0.99$2\r\n", false, "字库中的点阵无法解码: x", 0},
        {"", true, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::vector<DictGlyph> glyphs;
        std::string error;
        EXPECT_EQ(LoadGlyphs(c.bytes, &glyphs, &error), c.ok);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(glyphs.size(), c.glyphs);
    }
}

// The dictionary-test requests as the IDE sends them: the parameter text, the dictionary.
TEST(TextRecognition, RequestsAreAnsweredFromTheirParameters) {
    GlyphDict dict = {{Code(kBar), "1"}, {Code(kBox), "0"}};
    std::string bytes;
    ASSERT_TRUE(FormatDictBytes(dict, &bytes));
    BgrImage screen = Screen({"......", ".#.###", ".#.#.#", ".#.###"});
    struct Case {
        bool find;
        std::string parameters;
        std::string reply;
        std::string note;
    };
    const std::vector<Case> cases = {
        {false, "0,0,0,0,FFFFFF,0.900000", "10", ""},
        {false, "3,0,9,9,FFFFFF,0.900000", "0", ""},
        {false, "0,0,0,0,0000FF,0.900000", "", ""},
        {false, "0,0,0,0,FFFFFF", "", "请求的参数无法读取"},
        {true, "0,0,0,0,1,0,FFFFFF,1.000000", "-1,-1,-1", ""}, // the text "1,0" read whole
        {true, "0,0,0,0,10,FFFFFF,1.000000", "1,1,0", ""},
        {true, "0,0,0,0,01,FFFFFF,1.000000", "-1,-1,-1", ""},
        {true, "garbage", "-1,-1,-1", "请求的参数无法读取"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters);
        std::string reply, note;
        if (c.find)
            AnswerFindTextRequest(c.parameters, bytes, screen.View(), &reply, &note);
        else
            AnswerOcrRequest(c.parameters, bytes, screen.View(), &reply, &note);
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(note, c.note);
    }
    std::string reply, note;
    AnswerOcrRequest("0,0,0,0,FFFFFF,0.9", "not$a$dictionary", screen.View(), &reply, &note);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(note, "字库第1行不是字库格式");
    AnswerOcrRequest("0,0,0,0,FFFFFF,0.9", bytes, BgrView(), &reply, &note);
    EXPECT_EQ(note, "替身设备没有屏幕图片");
}

TEST(ColorSearch, RangesAndTheCentreOutwardsOrder) {
    struct Case {
        long long x1, y1, x2, y2;
        ScreenRect rect;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, 0, {0, 0, 9, 4}},     {2, 1, 5, 3, {2, 1, 5, 3}},     {5, 3, 2, 1, {2, 1, 5, 3}},
        {-5, -5, 50, 50, {0, 0, 9, 4}}, {20, 0, 30, 3, {0, 0, -1, -1}}, {3, 3, 3, 3, {3, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        ScreenRect rect = SearchRange(c.x1, c.y1, c.x2, c.y2, 10, 5);
        EXPECT_EQ(rect.Empty(), c.rect.Empty());
        if (!rect.Empty()) {
            EXPECT_EQ(rect.left, c.rect.left);
            EXPECT_EQ(rect.top, c.rect.top);
            EXPECT_EQ(rect.right, c.rect.right);
            EXPECT_EQ(rect.bottom, c.rect.bottom);
        }
    }
    // From the centre, ring by ring: every point once, nearer rings first.
    ScreenRect rect{0, 0, 4, 3};
    std::vector<std::pair<int, int>> order;
    ScanRect(rect, 1, [&](int x, int y) {
        order.emplace_back(x, y);
        return false;
    });
    ASSERT_EQ(order.size(), 20u);
    EXPECT_EQ(order[0], std::make_pair(2, 1));
    std::set<std::pair<int, int>> seen(order.begin(), order.end());
    EXPECT_EQ(seen.size(), 20u);
    for (size_t i = 1; i < order.size(); ++i) {
        auto ring = [](std::pair<int, int> p) {
            return std::max(std::abs(p.first - 2), std::abs(p.second - 1));
        };
        EXPECT_LE(ring(order[i - 1]), ring(order[i]));
    }
    EXPECT_EQ(SimilaritySlack(0.9), 26);
    EXPECT_EQ(SimilaritySlack(1.5), 0);
    EXPECT_EQ(SimilaritySlack(-1), 255);
}

} // namespace
