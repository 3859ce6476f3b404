// The stand-in's device API through the channel: scripts run on the stand-in with the picture
// `make run` gives it, and what they print is checked against what the picture holds, read here
// from the picture file on its own.

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <csetjmp>
#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "agent/core/agent.h"
#include "base/gbk.h"
#include "device/core/dev_client.h"
#include "snaptools/core/binarize.h"
#include "snaptools/core/dict_file.h"
#include "snaptools/core/glyph_code.h"
#include "tests/agent/agent_run_fixture.h"
#include "tests/agent/qb_builder.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

fs::path StandinScreen() {
    return fs::path(QUOBIN_SOURCE_DIR) / "agent" / "standin-screen.png";
}

// A PNG's pixels as 0x00BBGGRR colours, the screen tools' colour values. Samples of 16 bits
// give their high byte, as the screen tools show them.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> colors;
    uint32_t At(int x, int y) const { return colors[size_t(y) * width + x]; }
};

Picture ReadPicture(const fs::path& path) {
    Picture picture;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return picture;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_png(png, info, PNG_TRANSFORM_EXPAND, nullptr);
        int width = int(png_get_image_width(png, info));
        int height = int(png_get_image_height(png, info));
        int channels = png_get_channels(png, info);
        int bytes = png_get_bit_depth(png, info) == 16 ? 2 : 1;
        png_bytepp rows = png_get_rows(png, info);
        picture.width = width;
        picture.height = height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                auto sample = [&](int c) { return uint32_t(rows[y][(x * channels + c) * bytes]); };
                uint32_t r = sample(0), g = channels >= 3 ? sample(1) : r,
                         b = channels >= 3 ? sample(2) : r;
                picture.colors.push_back(b << 16 | g << 8 | r);
            }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return picture;
}

std::string Hex(uint32_t color) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", color);
    return text;
}

bool Within(uint32_t a, uint32_t b, int slack) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > slack)
            return false;
    return true;
}

// A colour the picture holds at exactly one point, and that point.
bool UniquePoint(const Picture& picture, int* x, int* y) {
    std::map<uint32_t, int> counts;
    for (uint32_t color : picture.colors)
        ++counts[color];
    for (int py = picture.height / 4; py < picture.height; ++py)
        for (int px = picture.width / 4; px < picture.width; ++px)
            if (counts[picture.At(px, py)] == 1) {
                *x = px;
                *y = py;
                return true;
            }
    return false;
}

class DeviceApiTest : public agent_test::AgentRunTest {
protected:
    void SetUp() override {
        m_picture = ReadPicture(StandinScreen());
        ASSERT_GT(m_picture.width, 0);
        AgentOptions options;
        fs::create_directories(m_dir / "work");
        options.workDir = (m_dir / "work").string();
        options.screenshotPath = ScreenPath();
        ASSERT_NO_FATAL_FAILURE(StartAgent(options));
        Connect();
    }
    virtual std::string ScreenPath() { return StandinScreen().string(); }

    // Runs main.lua (with more entries and an entry index of its own when given); the lines it
    // logged before its end.
    std::vector<ScriptLogLine> RunLines(const std::string& main,
                                        std::vector<std::pair<std::string, std::string>> more = {}) {
        ClearLines();
        if (std::none_of(more.begin(), more.end(), [](auto& e) { return e.first == "entry.json"; }))
            more.insert(more.begin(), {"entry.json", EntryJson("main.lua")});
        more.push_back({"脚本/main.lua", main});
        AgentRunTest::Run(more);
        bool ended = WaitForExitLine();
        EXPECT_TRUE(ended && Eventually([&] { return !m_manager->IsRunning(); }));
        auto lines = m_events.Read([](auto& e) { return e.lines; });
        if (ended)
            lines.pop_back();
        return lines;
    }
    // The texts of those lines.
    Lines RunTexts(const std::string& main,
                   std::vector<std::pair<std::string, std::string>> more = {}) {
        Lines texts;
        for (const ScriptLogLine& line : RunLines(main, std::move(more)))
            texts.push_back(line.text);
        return texts;
    }
    // Each expression printed on a line of its own, an error as "error: message" without its
    // position.
    Lines Evaluate(const Lines& expressions) {
        std::string main = "local function show(ok, ...)\n"
                           "  if ok then print(...) else print('error: ' .. "
                           "tostring((...)):gsub('^[^:]*:%d+: ', '')) end\n"
                           "end\n";
        for (const std::string& expression : expressions)
            main += "show(pcall(function() return " + expression + " end))\n";
        return RunTexts(main);
    }
    std::string RunFolder() { return (m_dir / "work" / "demo").string(); }

    Picture m_picture;
};

// The probe of the issue: every function of the symbol library (what completion offers and the
// reference pane describes) is there for a script on the stand-in.
TEST_F(DeviceApiTest, EveryFunctionOfTheSymbolLibraryIsThere) {
    std::string xml = GbkToUtf8(testing_support::ReadFileBytes(
        fs::path(QUOBIN_SOURCE_DIR) / "resources" / "embed" / "symbols.xml"));
    std::set<std::string> names;
    std::regex category("<category [^>]*type=\"(\\w+)\"");
    std::regex element("<element name=\"([A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?)\"");
    std::string kind;
    std::istringstream in(xml);
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (std::regex_search(line, match, category))
            kind = match[1];
        else if (kind == "function" && std::regex_search(line, match, element) &&
                 match[1] != "goto" && match[1] != "break" && match[1] != "return")
            names.insert(match[1]);
    }
    ASSERT_GT(names.size(), 140u);
    std::string probe = "local missing = {}\n";
    for (const std::string& name : names)
        probe += "if " + name + " == nil then missing[#missing + 1] = '" + name + "' end\n";
    probe += "print(#missing, table.concat(missing, ' '))\n";
    EXPECT_EQ(RunTexts(probe), Lines{"0\t"});
}

TEST_F(DeviceApiTest, ScreenFunctionsReadThePicture) {
    const Picture& p = m_picture;
    struct Case {
        std::string expression;
        std::string expected;
    };
    uint32_t red = p.At(40, 120), text = p.At(70, 345), dot = p.At(317, 350);
    auto plus = [](uint32_t color, int by) {
        uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            int c = std::min(255, std::max(0, int((color >> shift) & 0xFF) + by));
            out |= uint32_t(c) << shift;
        }
        return out;
    };
    const std::vector<Case> cases = {
        {"getDisplaySize()", std::to_string(p.width) + "\t" + std::to_string(p.height)},
        {"string.format('%06X', getPixelColor(40, 120))", Hex(red)},
        {"string.format('%06X', getPixelColor(70, 345))", Hex(text)},
        {"string.format('%06X', getPixelColor(317, 350))", Hex(dot)},
        {"getPixelColor(-1, 5), getPixelColor(5, " + std::to_string(p.height) + ")", "-1\t-1"},
        {"cmpColor(40, 120, '" + Hex(red) + "', 1)", "1"},
        {"cmpColor(40, 120, '" + Hex(plus(red, 20)) + "', 0.9)", "1"},
        {"cmpColor(40, 120, '" + Hex(plus(red, 30)) + "', 0.9)", "0"},
        {"cmpColor(40, 120, '" + Hex(plus(red, 30)) + "-1E1E1E', 1)", "1"},
        {"cmpColor(40, 120, '000000|" + Hex(red) + "', 1)", "1"},
        {"colorDiff(0x102030, 0x132F30)", "15"},
        {"colorToRGB(0x0000FF)", "255\t0\t0"},
        {"getDisplayRotate()", "0"},
    };
    Lines expressions, expected;
    for (const Case& c : cases) {
        expressions.push_back(c.expression);
        expected.push_back(c.expected);
    }
    EXPECT_EQ(Evaluate(expressions), expected);
}

// The searches against a search over the picture written here: the first point in each
// direction's order, points counted, several points compared.
TEST_F(DeviceApiTest, ColourSearchesFindWhatThePictureHolds) {
    const Picture& p = m_picture;
    uint32_t green = p.At(200, 110);
    // The first matching point of the range scanned rows first, in the direction's order.
    auto first = [&](int left, int top, int right, int bottom, uint32_t color, int slack,
                     int direction) {
        for (int i = 0; i <= bottom - top; ++i) {
            int y = direction == 2 || direction == 3 ? bottom - i : top + i;
            for (int j = 0; j <= right - left; ++j) {
                int x = direction == 2 || direction == 4 ? right - j : left + j;
                if (Within(p.At(x, y), color, slack))
                    return std::to_string(x) + "\t" + std::to_string(y) + "\t0";
            }
        }
        return std::string("-1\t-1\t-1");
    };
    int count = 0;
    for (int y = 100; y <= 200; ++y)
        for (int x = 150; x <= 250; ++x)
            count += Within(p.At(x, y), green, 13);
    int ux = 0, uy = 0;
    ASSERT_TRUE(UniquePoint(p, &ux, &uy));
    std::string unique = Hex(p.At(ux, uy));
    std::string at = std::to_string(ux) + "\t" + std::to_string(uy);
    auto point = [&](int dx, int dy) {
        return std::to_string(dx) + "|" + std::to_string(dy) + "|" + Hex(p.At(ux + dx, uy + dy));
    };
    auto absolute = [&](int x, int y) {
        return std::to_string(x) + "|" + std::to_string(y) + "|" + Hex(p.At(x, y));
    };
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"findColor(0, 0, 0, 0, '" + Hex(green) + "', 0, 1)", first(0, 0, p.width - 1, p.height - 1, green, 0, 0)},
        {"findColor(0, 0, 0, 0, '" + Hex(green) + "', 2, 1)", first(0, 0, p.width - 1, p.height - 1, green, 0, 2)},
        {"findColor(0, 0, 0, 0, '" + Hex(green) + "', 3, 1)", first(0, 0, p.width - 1, p.height - 1, green, 0, 3)},
        {"findColor(0, 0, 0, 0, '" + Hex(green) + "', 4, 1)", first(0, 0, p.width - 1, p.height - 1, green, 0, 4)},
        {"findColor(150, 100, 250, 200, '" + Hex(green) + "', 0, 0.95)", first(150, 100, 250, 200, green, 13, 0)},
        {"findColor(250, 200, 150, 100, '" + Hex(green) + "', 2, 0.95)", first(150, 100, 250, 200, green, 13, 2)},
        {"findColor(0, 0, 0, 0, '000001|" + unique + "', 1, 1)", at + "\t1"},
        {"findColor(0, 0, 20, 20, '" + unique + "', 0, 1)", "-1\t-1\t-1"},
        {"getColorNum(150, 100, 250, 200, '" + Hex(green) + "', 0.95)", std::to_string(count)},
        {"findMultiColor(0, 0, 0, 0, '" + unique + "', '" + point(5, 3) + "|" + point(-4, 7) + "', 0, 1)", at},
        {"findMultiColor(0, 0, 0, 0, '" + unique + "', '', 1, 1)", at},
        {"findMultiColor(0, 0, 0, 0, '" + unique + "', '5|3|000001', 0, 1)", "-1\t-1"},
        {"cmpColorEx('" + absolute(40, 120) + "," + absolute(200, 110) + "," + absolute(ux, uy) + "', 1)", "1"},
        {"cmpColorEx('" + absolute(40, 120) + ",200|110|000001', 1)", "0"},
        {"cmpColorEx('40|120', 1)", "error: cmpColorEx: 颜色格式错误, 应为\"x|y|颜色,x|y|颜色\""},
        {"findMultiColor(0, 0, 0, 0, '000000', '1|2', 0, 1)", "error: findMultiColor: 颜色格式错误, 应为\"x偏移|y偏移|颜色|...\""},
    };
    Lines expressions, expected;
    for (const auto& [expression, result] : cases) {
        expressions.push_back(expression);
        expected.push_back(result);
    }
    EXPECT_EQ(Evaluate(expressions), expected);
}

TEST_F(DeviceApiTest, SnapshotsAndPictureSearchesAndTheScreenScale) {
    const Picture& p = m_picture;
    Lines texts = RunTexts("print(snapShot('part.png', 55, 125, 84, 154))\n"
                           "print(pcall(findPic, 0, 0, 0, 0, 'missing.png|part.png', '000000', "
                           "0, 1))\n"
                           "print(findPic(0, 0, 0, 0, 'part.png', '000000', 0, 1))\n"
                           "local all = findPicEx(0, 0, 0, 0, 'part.png', '101010', 0.95)\n"
                           "print(#all, all[1].index, all[1].x, all[1].y)\n"
                           "print(findPic(0, 0, 50, 50, 'part.png', '000000', 0, 1))\n"
                           "setScreenScale(" + std::to_string(p.width * 2) + ", " +
                           std::to_string(p.height * 2) + ")\n"
                           "print(string.format('%06X', getPixelColor(80, 240)), "
                           "getDisplaySize())\n"
                           "print(findPic(0, 0, 0, 0, 'part.png', '000000', 0, 1))\n");
    ASSERT_EQ(texts.size(), 7u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0], "true");
    EXPECT_EQ(texts[1], "false\tfindPic: missing.png: No such file or directory");
    EXPECT_EQ(texts[2], "55\t125\t0");
    EXPECT_EQ(texts[3], "1\t0\t55\t125");
    EXPECT_EQ(texts[4], "-1\t-1\t-1");
    EXPECT_EQ(texts[5],
              Hex(p.At(40, 120)) + "\t" + std::to_string(p.width) + "\t" + std::to_string(p.height));
    EXPECT_EQ(texts[6], "110\t250\t0");
    // The saved part holds the picture's pixels.
    Picture part = ReadPicture(fs::path(RunFolder()) / "part.png");
    ASSERT_EQ(part.width, 30);
    ASSERT_EQ(part.height, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(part.At(x, y), p.At(55 + x, 125 + y)) << x << "," << y;
}

// The dictionary the dictionary editor makes of the digits "1280" on the stand-in's screen: the
// clip binarised by the text's colour, each digit clipped alone and cut as one glyph
// (点阵单个), and given its text.
struct DigitDictionary {
    std::string bytes;                       // as the editor saves it
    std::vector<std::pair<int, int>> places; // each digit's top left on the screen
};

constexpr int kDigitsLeft = 60, kDigitsTop = 335, kDigitsRight = 199, kDigitsBottom = 364;
const char kTextColor[] = "242120-303030";

DigitDictionary MakeDigitDictionary(const Picture& p) {
    DigitDictionary made;
    BgrImage clip;
    int width = kDigitsRight - kDigitsLeft + 1, height = kDigitsBottom - kDigitsTop + 1;
    clip.Create(width, height, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t color = p.At(kDigitsLeft + x, kDigitsTop + y);
            uint8_t* pixel = clip.bits.data() + clip.Stride() * y + x * 4;
            pixel[0] = uint8_t(color >> 16), pixel[1] = uint8_t(color >> 8), pixel[2] = uint8_t(color);
        }
    BgrImage binarised;
    Binarize(clip.View(), kTextColor, &binarised);
    auto set = [&](int x, int y) { return binarised.bits[binarised.Stride() * y + x * 4] == 255; };
    // Digits are the runs of columns that hold glyph pixels.
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < width; ++x) {
        bool any = false;
        for (int y = 0; y < height; ++y)
            any = any || set(x, y);
        if (any && (runs.empty() || runs.back().second != x - 1))
            runs.emplace_back(x, x);
        else if (any)
            runs.back().second = x;
    }
    const std::string digits = "1280";
    if (runs.size() != digits.size())
        return made;
    GlyphDict dict;
    for (size_t i = 0; i < runs.size(); ++i) {
        BgrView digit = binarised.View();
        digit.top += runs[i].first * 4;
        digit.width = runs[i].second - runs[i].first + 1;
        std::vector<GlyphCode> codes;
        ExtractGlyphs(digit, -1, -1, &codes);
        if (codes.size() != 1)
            return DigitDictionary();
        dict[codes[0]] = digits.substr(i, 1);
        int top = 0;
        while (![&] {
            for (int x = runs[i].first; x <= runs[i].second; ++x)
                if (set(x, top))
                    return true;
            return false;
        }())
            ++top;
        made.places.emplace_back(kDigitsLeft + runs[i].first, kDigitsTop + top);
    }
    FormatDictBytes(dict, &made.bytes);
    return made;
}

TEST_F(DeviceApiTest, TextIsRecognisedWithADictionaryOfTheScreenTools) {
    DigitDictionary dict = MakeDigitDictionary(m_picture);
    ASSERT_EQ(dict.places.size(), 4u);
    auto at = [&](size_t digit) {
        return std::to_string(dict.places[digit].first) + "\t" +
               std::to_string(dict.places[digit].second);
    };
    const std::string range = std::to_string(kDigitsLeft) + ", " + std::to_string(kDigitsTop) +
                              ", " + std::to_string(kDigitsRight) + ", " +
                              std::to_string(kDigitsBottom);
    const std::string color = std::string("'") + kTextColor + "'";

    // In a script, the dictionary from the project's resource package.
    std::string entry = R"({"kd_entry":"脚本/main.lua","rc_entry":"资源/res.rc",)"
                        R"("ui_entry":"界面/","plugin_entry":"插件"})";
    Lines texts = RunTexts(
        "print(setDict(0, 'dict.txt'), setDict(1, 'nothing.txt'))\n"
        "useDict(0)\n"
        "print(ocr(" + range + ", " + color + ", 0.9))\n"
        "print(findStr(" + range + ", '99|28', " + color + ", 0.9))\n"
        "print(findStr(" + range + ", '82', " + color + ", 0.9))\n"
        "print(ocr(0, 0, 20, 20, " + color + ", 0.9))\n"
        "useDict(1)\n"
        "print(pcall(ocr, " + range + ", " + color + ", 0.9))\n",
        {{"entry.json", entry}, {"资源/res.rc", BuildQb({{"res/dict.txt", dict.bytes}})}});
    EXPECT_EQ(texts, (Lines{"[stand-in] setDict(1,\"nothing.txt\"): nothing.txt: "
                            "资源文件和工作目录中都没有这个字库",
                            "true\tfalse", "1280", "1\t" + at(1), "-1\t-1\t-1", "nil",
                            "false\tocr: 没有选用已加载的字库(先用setDict加载, 再用useDict选用)"}));

    // The dictionary test of the screen tools, with the dictionary file sent.
    testing_support::WriteFileBytes(m_dir / "dict.txt", dict.bytes);
    std::string dictPath = (m_dir / "dict.txt").string();
    char* text = m_client->TestOcr(kDigitsLeft, kDigitsTop, kDigitsRight, kDigitsBottom,
                                   kTextColor, dictPath.c_str(), 0.9);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "1280");
    std::free(text);
    int x = 0, y = 0;
    EXPECT_EQ(m_client->TestFindStr(kDigitsLeft, kDigitsTop, kDigitsRight, kDigitsBottom, "80",
                                    kTextColor, dictPath.c_str(), 0.9, &x, &y),
              0);
    EXPECT_EQ(std::to_string(x) + "\t" + std::to_string(y), at(2));
}

} // namespace
