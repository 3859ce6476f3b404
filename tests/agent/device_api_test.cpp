// The stand-in's device API through the channel: scripts run on the stand-in with the picture
// `make run` gives it, and what they print is checked against what the picture holds, read here
// from the picture file on its own.

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <sys/utsname.h>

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
    std::vector<ScriptLogLine>
    RunLines(const std::string& main, std::vector<std::pair<std::string, std::string>> more = {}) {
        if (std::none_of(more.begin(), more.end(), [](auto& e) { return e.first == "entry.json"; }))
            more.insert(more.begin(), {"entry.json", EntryJson("main.lua")});
        more.push_back({"脚本/main.lua", main});
        return RunToEnd(more);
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
    // A table of expressions and what each prints (an error as "error: message").
    void ExpectEvaluated(const std::vector<std::pair<std::string, std::string>>& cases) {
        Lines expressions, expected;
        for (const auto& [expression, result] : cases) {
            expressions.push_back(expression);
            expected.push_back(result);
        }
        EXPECT_EQ(Evaluate(expressions), expected);
    }
    // The last run's folder, named by the agent.
    std::string RunFolder() {
        for (const auto& entry : fs::directory_iterator(m_dir / "work"))
            if (entry.path().filename().string().rfind("run-", 0) == 0)
                return entry.path().string();
        return "";
    }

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
    uint32_t red = p.At(40, 120), text = p.At(70, 345), dot = p.At(317, 350);
    auto plus = [](uint32_t color, int by) {
        uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            int c = std::min(255, std::max(0, int((color >> shift) & 0xFF) + by));
            out |= uint32_t(c) << shift;
        }
        return out;
    };
    const std::vector<std::pair<std::string, std::string>> cases = {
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
    ExpectEvaluated(cases);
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
        {"findColor(0, 0, 0, 0, '" + Hex(green) + "', 0, 1)",
         first(0, 0, p.width - 1, p.height - 1, green, 0, 0)},
        {"findColor(0, 0, 0, 0, '" + Hex(green) + "', 2, 1)",
         first(0, 0, p.width - 1, p.height - 1, green, 0, 2)},
        {"findColor(0, 0, 0, 0, '" + Hex(green) + "', 3, 1)",
         first(0, 0, p.width - 1, p.height - 1, green, 0, 3)},
        {"findColor(0, 0, 0, 0, '" + Hex(green) + "', 4, 1)",
         first(0, 0, p.width - 1, p.height - 1, green, 0, 4)},
        {"findColor(150, 100, 250, 200, '" + Hex(green) + "', 0, 0.95)",
         first(150, 100, 250, 200, green, 13, 0)},
        {"findColor(250, 200, 150, 100, '" + Hex(green) + "', 2, 0.95)",
         first(150, 100, 250, 200, green, 13, 2)},
        {"findColor(0, 0, 0, 0, '000001|" + unique + "', 1, 1)", at + "\t1"},
        {"findColor(0, 0, 20, 20, '" + unique + "', 0, 1)", "-1\t-1\t-1"},
        {"getColorNum(150, 100, 250, 200, '" + Hex(green) + "', 0.95)", std::to_string(count)},
        {"findMultiColor(0, 0, 0, 0, '" + unique + "', '" + point(5, 3) + "|" + point(-4, 7) +
             "', 0, 1)",
         at},
        {"findMultiColor(0, 0, 0, 0, '" + unique + "', '', 1, 1)", at},
        {"findMultiColor(0, 0, 0, 0, '" + unique + "', '5|3|000001', 0, 1)", "-1\t-1"},
        {"cmpColorEx('" + absolute(40, 120) + "," + absolute(200, 110) + "," + absolute(ux, uy) +
             "', 1)",
         "1"},
        {"cmpColorEx('" + absolute(40, 120) + ",200|110|000001', 1)", "0"},
        {"cmpColorEx('40|120', 1)", "error: cmpColorEx: 颜色格式错误, 应为\"x|y|颜色,x|y|颜色\""},
        {"findMultiColor(0, 0, 0, 0, '000000', '1|2', 0, 1)",
         "error: findMultiColor: 颜色格式错误, 应为\"x偏移|y偏移|颜色|...\""},
    };
    ExpectEvaluated(cases);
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
                           "setScreenScale(" +
                           std::to_string(p.width * 2) + ", " + std::to_string(p.height * 2) +
                           ")\n"
                           "print(string.format('%06X', getPixelColor(80, 240)), "
                           "getDisplaySize())\n"
                           "print(findPic(0, 0, 0, 0, 'part.png', '000000', 0, 1))\n");
    ASSERT_EQ(texts.size(), 7u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0], "true");
    EXPECT_EQ(texts[1], "false\tfindPic: missing.png: No such file or directory");
    EXPECT_EQ(texts[2], "55\t125\t0");
    EXPECT_EQ(texts[3], "1\t0\t55\t125");
    EXPECT_EQ(texts[4], "-1\t-1\t-1");
    EXPECT_EQ(texts[5], Hex(p.At(40, 120)) + "\t" + std::to_string(p.width) + "\t" +
                            std::to_string(p.height));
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

// texts: what each of the four digits is given.
DigitDictionary MakeDigitDictionary(const Picture& p,
                                    const std::vector<std::string>& texts = {"1", "2", "8", "0"}) {
    DigitDictionary made;
    BgrImage clip;
    int width = kDigitsRight - kDigitsLeft + 1, height = kDigitsBottom - kDigitsTop + 1;
    clip.Create(width, height, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t color = p.At(kDigitsLeft + x, kDigitsTop + y);
            uint8_t* pixel = clip.bits.data() + clip.Stride() * y + x * 4;
            pixel[0] = uint8_t(color >> 16), pixel[1] = uint8_t(color >> 8),
            pixel[2] = uint8_t(color);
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
    if (runs.size() != texts.size())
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
        dict[codes[0]] = texts[i];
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
    Lines texts =
        RunTexts("print(setDict(0, 'dict.txt'), setDict(1, 'nothing.txt'))\n"
                 "useDict(0)\n"
                 "print(ocr(" +
                     range + ", " + color +
                     ", 0.9))\n"
                     "print(findStr(" +
                     range + ", '99|28', " + color +
                     ", 0.9))\n"
                     "print(findStr(" +
                     range + ", '82', " + color +
                     ", 0.9))\n"
                     "print(ocr(0, 0, 20, 20, " +
                     color +
                     ", 0.9))\n"
                     "useDict(1)\n"
                     "print(pcall(ocr, " +
                     range + ", " + color + ", 0.9))\n",
                 {{"entry.json", entry}, {"资源/res.rc", BuildQb({{"res/dict.txt", dict.bytes}})}});
    EXPECT_EQ(texts, (Lines{"[stand-in] setDict(1,\"nothing.txt\"): nothing.txt: "
                            "资源文件和工作目录中都没有这个字库",
                            "true\tfalse", "1280", "1\t" + at(1), "-1\t-1\t-1", "nil",
                            "false\tocr: 没有选用已加载的字库(先用setDict加载, 再用useDict选用)"}));

    // Texts beyond ASCII: the dictionary file holds them in GBK, the script reads UTF-8.
    DigitDictionary chinese = MakeDigitDictionary(m_picture, {"壹", "贰", "捌", "零"});
    ASSERT_EQ(chinese.places.size(), 4u);
    EXPECT_EQ(RunTexts("setDict(0, 'dict.txt') useDict(0)\n"
                       "print(ocr(" +
                           range + ", " + color + ", 0.9))\n",
                       {{"entry.json", entry},
                        {"资源/res.rc", BuildQb({{"res/dict.txt", chinese.bytes}})}}),
              Lines{"壹贰捌零"});

    // The dictionary test of the screen tools, with the dictionary file sent.
    testing_support::WriteFileBytes(m_dir / "dict.txt", dict.bytes);
    std::string dictPath = (m_dir / "dict.txt").string();
    char* text = m_client->TestOcr(kDigitsLeft, kDigitsTop, kDigitsRight, kDigitsBottom, kTextColor,
                                   dictPath.c_str(), 0.9);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "1280");
    std::free(text);
    int x = 0, y = 0;
    EXPECT_EQ(m_client->TestFindStr(kDigitsLeft, kDigitsTop, kDigitsRight, kDigitsBottom, "80",
                                    kTextColor, dictPath.c_str(), 0.9, &x, &y),
              0);
    EXPECT_EQ(std::to_string(x) + "\t" + std::to_string(y), at(2));
}

// Touch, keys, windows and switches act on nothing: each call is one line saying what it was
// asked, and moves take their time.
TEST_F(DeviceApiTest, TouchKeyAndInteractionCallsSayWhatTheyWereAsked) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"tap(100,100)", "tap(100,100)"},
        {"tap(1.5, 2)", "tap(1.5,2)"},
        {"touchDown(0, 10, 20)", "touchDown(0,10,20)"},
        {"touchMove(0, 30, 40)", "touchMove(0,30,40)"},
        {"touchMoveEx(0, 50, 60, 20)", "touchMoveEx(0,50,60,20)"},
        {"touchUp(0)", "touchUp(0)"},
        {"swipe(100, 500, 100, 100)", "swipe(100,500,100,100)"},
        {"keyPress('home')", "keyPress(\"home\")"},
        {"keyDown(26)", "keyDown(26)"},
        {"keyUp('power')", "keyUp(\"power\")"},
        {"inputText('你好')", "inputText(\"你好\")"},
        {"toast('a\"b\\n', 0, 100, 20)", "toast(\"a\\\"b\\n\",0,100,20)"},
        {"hideToast()", "hideToast()"},
        {"createHUD()", "createHUD() -> 1"},
        {"showHUD(1, '运行中', 14, '#ffffffff', '#88000000', 0, 0, 300, 40)",
         "showHUD(1,\"运行中\",14,\"#ffffffff\",\"#88000000\",0,0,300,40)"},
        {"hideHUD(1)", "hideHUD(1)"},
        {"setButtonText('idButton', '已点击')", "setButtonText(\"idButton\",\"已点击\")"},
        {"setViewVisible('idEdit1', false)", "setViewVisible(\"idEdit1\",false)"},
        {"closeWindow(1)", "closeWindow(1)"},
        {"setControlBarPos(0, 300)", "setControlBarPos(0,300)"},
        {"vibrate(300)", "vibrate(300)"},
        {"playAudio('alarm.mp3')", "playAudio(\"alarm.mp3\")"},
        {"stopAudio()", "stopAudio()"},
        {"installApk('app.apk')", "installApk(\"app.apk\")"},
        {"stopApp('com.android.settings')", "stopApp(\"com.android.settings\")"},
        {"sendSms('10086', '查询')", "sendSms(\"10086\",\"查询\")"},
        {"phoneCall('10086')", "phoneCall(\"10086\")"},
        {"setWifiEnable(false)", "setWifiEnable(false)"},
        {"setBTEnable(true)", "setBTEnable(true)"},
        {"setAirplaneMode(true)", "setAirplaneMode(true)"},
        {"lockScreen()", "lockScreen()"},
        {"unLockScreen()", "unLockScreen()"},
        {"runApp('com.android.settings')",
         "runApp(\"com.android.settings\") -> false: 替身设备上没有应用"},
    };
    std::string main;
    Lines expected;
    for (const auto& [call, line] : cases) {
        main += call + "\n";
        expected.push_back("[stand-in] " + line);
    }
    main += "local t = tickCount()\n"
            "swipe(1, 2, 3, 4, 200)\n"
            "touchMoveEx(0, 1, 1, 100)\n"
            "print(tickCount() - t >= 300)\n";
    expected.push_back("[stand-in] swipe(1,2,3,4,200)");
    expected.push_back("[stand-in] touchMoveEx(0,1,1,100)");
    expected.push_back("true");
    std::vector<ScriptLogLine> lines = RunLines(main);
    Lines texts;
    for (const ScriptLogLine& line : lines) {
        EXPECT_EQ(line.line, 0) << line.text;
        texts.push_back(line.text);
    }
    EXPECT_EQ(texts, expected);
}

// What a stand-in does not have, or a call a device refuses: an error naming the function and
// the reason, at the script's line.
TEST_F(DeviceApiTest, WhatAStandinCannotAnswerFailsWithTheReason) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"getBatteryLevel()", "getBatteryLevel: 替身设备没有电池"},
        {"getSdPath()", "getSdPath: 替身设备没有存储卡"},
        {"getDeviceId()", "getDeviceId: 替身设备没有设备标识"},
        {"getDisplayDpi()", "getDisplayDpi: 替身设备的屏幕图片没有像素密度"},
        {"getApkVerInt()", "getApkVerInt: 替身设备不是助手应用, 没有助手应用的版本号"},
        {"getLibPath()", "getLibPath: 替身设备没有扩展库目录(插件在程序包中, 用require加载)"},
        {"catchTouchPoint()", "catchTouchPoint: 替身设备没有触摸屏, 没有人点击"},
        {"showUI('main.ui')", "showUI: 替身设备没有屏幕, 不能显示界面, 也没有人点确认或取消"},
        {"getEditText('idEdit1')", "getEditText: 没有显示中的界面(替身设备不能显示showUI的界面)"},
        {"getRadioGroupSel('idRadiobox')",
         "getRadioGroupSel: 没有显示中的界面(替身设备不能显示showUI的界面)"},
        {"tap('a', 1)", "bad argument #1 to 'tap' (number expected, got string)"},
        {"keyPress({})", "bad argument #1 to 'keyPress' (string expected, got table)"},
        {"swipe(1, 2, 3)", "bad argument #4 to 'swipe' (number expected, got no value)"},
        {"getPixelColor(1)", "bad argument #2 to 'getPixelColor' (number expected, got no value)"},
        {"setTimer(1, 2)", "bad argument #1 to 'setTimer' (function expected, got number)"},
    };
    std::vector<std::pair<std::string, std::string>> errors;
    for (const auto& [expression, error] : cases)
        errors.emplace_back(expression, "error: " + error);
    ExpectEvaluated(errors);
    // Outside a pcall the error ends the script with its file and line.
    EXPECT_EQ(
        RunLines("print('first')\ngetBatteryLevel()\nprint('never')\n"),
        (std::vector<ScriptLogLine>{{0, "脚本/main.lua", "first"},
                                    {2, "脚本/main.lua", "getBatteryLevel: 替身设备没有电池"}}));
}

TEST_F(DeviceApiTest, DeviceAndTimeFunctions) {
    utsname machine{};
    uname(&machine);
    const std::map<std::string, std::string> abis = {
        {"x86_64", "x86_64"}, {"aarch64", "arm64-v8a"}, {"i686", "x86"}, {"armv7l", "armeabi-v7a"}};
    timespec before{};
    clock_gettime(CLOCK_REALTIME, &before);
    Lines texts = RunTexts(
        "print(getCpuArch(), getWorkPath())\n"
        "print(getSubscriberId() == '', getSimSerialNumber() == '', frontAppName() == '', "
        "appIsRunning('com.x'), appIsFront('com.x'))\n"
        "print(systemTime())\n"
        "local t = tickCount() sleep(50) print(tickCount() - t >= 50)\n"
        "setTimer(function(a, b) print('late', a, b) end, 60, 'x', 2)\n"
        "setTimer(function() print('early') end, 20)\n"
        "sleep(120) print('slept')\n"
        "local done = false setTimer(function() done = true end, 10)\n"
        "local s = tickCount() while not done and tickCount() - s < 5000 do end print(done)\n"
        "print(rnd(5, 5), rnd(3, 1) >= 1, rnd(1, 3) <= 3)\n"
        "print(MD5(''), MD5('123456'))\n"
        "print(MD5(string.rep('1234567890', 8)))\n"
        "print(readPasteboard() == '') writePasteboard('剪贴') print(readPasteboard())\n"
        "print(getNumberConfig('runs', 0), getStringConfig('name', 'none'))\n"
        "setNumberConfig('runs', getNumberConfig('runs', 0) + 1) setStringConfig('name', 'a\\tb')\n"
        "setUIConfig('main.config', 'idEdit1', '账号')\n"
        "print(getUIConfig('main.config').idEdit1, next(getUIConfig('other.config')))\n"
        "print(coroutine.resume(coroutine.create(function() pcall(exitScript) end)))\n"
        "print('never')\n");
    timespec after{};
    clock_gettime(CLOCK_REALTIME, &after);
    ASSERT_EQ(texts.size(), 15u) << ::testing::PrintToString(texts);
    long long now = std::stoll(texts[2]);
    EXPECT_GE(now, before.tv_sec * 1000LL + before.tv_nsec / 1000000);
    EXPECT_LE(now, after.tv_sec * 1000LL + after.tv_nsec / 1000000);
    texts[2] = "(now)";
    EXPECT_EQ(
        texts,
        (Lines{abis.at(machine.machine) + "\t" + RunFolder(), "true\ttrue\ttrue\tfalse\tfalse",
               "(now)", "true", "early", "late\tx\t2", "slept", "true", "5\ttrue\ttrue",
               "d41d8cd98f00b204e9800998ecf8427e\te10adc3949ba59abbe56e057f20f883e",
               "57edf4a22be3c955ac49da2e2107b67a", "true", "剪贴", "0\tnone", "账号\tnil"}));
    // Settings stay from run to run of the package; a reset empties a window's settings.
    EXPECT_EQ(RunTexts("print(getNumberConfig('runs', 0), getStringConfig('name', 'none'))\n"
                       "resetUIConfig('main.config') print(next(getUIConfig('main.config')))\n"),
              (Lines{"1\ta\tb", "nil"}));
}

TEST_F(DeviceApiTest, IoWorksOnFilesOfTheRunFolder) {
    EXPECT_EQ(RunTexts("local path = getWorkPath() .. '/nums.txt'\n"
                       "local f = io.open(path, 'w') f:write('12 34\\nsecond\\n') f:close()\n"
                       "io.input(path) print(io.read('n', 'n')) print(io.read('L'), io.read('l'))\n"
                       "io.close(io.input())\n"
                       "io.output('out.txt') io.write('x=', 10, '\\n') io.write('y') io.close()\n"
                       "for line in io.lines('out.txt') do print(line) end\n"
                       "for a, b in io.lines(path, 'n', 'n') do print(a + b) break end\n"
                       "io.input('out.txt') for line in io.lines() do print('default', line) end\n"
                       "print(io.type(io.output()), io.type(io.input()))\n"
                       "print(select(2, pcall(io.lines, 'missing.txt')))\n"),
              (Lines{"12\t34", "\n\tsecond", "x=10", "y", "46", "default\tx=10", "default\ty",
                     "closed file\tfile", "missing.txt: No such file or directory"}));
    EXPECT_EQ(testing_support::ReadFileBytes(fs::path(RunFolder()) / "out.txt"), "x=10\ny");
}

// extractAssets writes the files below "res/" of a resource package that match, into the run
// folder only.
TEST_F(DeviceApiTest, ExtractAssetsUnpacksAResourcePackageIntoTheRunFolder) {
    std::string entry = R"({"kd_entry":"脚本/main.lua","rc_entry":"资源/res.rc",)"
                        R"("ui_entry":"界面/","plugin_entry":"插件"})";
    std::string package =
        BuildQb({{"res/b.txt", "bee"}, {"res/img/a.png", "png"}, {"other/c.txt", "c"}});
    EXPECT_EQ(RunTexts("print(extractAssets('res.rc', getWorkPath(), '*.txt'))\n"
                       "print(extractAssets('res.rc', getWorkPath() .. '/sub', '?.png'))\n"
                       "print(extractAssets('none.rc', getWorkPath(), '*'))\n"
                       "print(extractAssets('res.rc', '/tmp', '*'))\n"
                       "print(io.open('b.txt'):read('a'), io.open('sub/img/a.png'):read('a'))\n",
                       {{"entry.json", entry}, {"资源/res.rc", package}}),
              (Lines{"true", "true", "false", "false", "bee\tpng"}));
    fs::path folder = RunFolder();
    EXPECT_FALSE(fs::exists(folder / "img"));
    EXPECT_FALSE(fs::exists(folder / "c.txt"));
    EXPECT_FALSE(fs::exists(folder / "sub" / "b.txt"));
}

TEST_F(DeviceApiTest, Utf8HelpersCountCharacters) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"utf8.length('abc中文')", "5"},
        {"utf8.length('\\255a')", "2"},
        {"utf8.inStr('你好,世界', '世界')", "4"},
        {"utf8.inStr('abcabc', 'c', 4)", "6"},
        {"utf8.inStr('中文', 'x')", "0"},
        {"utf8.inStrRev('中国人,中国心', '中国')", "5"},
        {"utf8.strReverse('上海自来水')", "水来自海上"},
        {"utf8.left('欢迎使用脚本', 2)", "欢迎"},
        {"utf8.right('欢迎使用脚本', 2)", "脚本"},
        {"utf8.right('ab', 5)", "ab"},
        {"utf8.mid('欢迎使用脚本', 3, 2)", "使用"},
        {"utf8.mid('欢迎使用脚本', 3)", "使用脚本"},
        {"table.concat(utf8.strCut('张三,李四,,王五', ','), '|')", "张三|李四||王五"},
        {"#utf8.strCut('a.b', '.')", "2"},
        {"utf8.char(27700)", "水"},
    };
    ExpectEvaluated(cases);
}

// The script's process has no network: each call fails as on a phone without one, and says so.
TEST_F(DeviceApiTest, NetworkCallsFailAsWithoutNetwork) {
    EXPECT_EQ(
        RunTexts("print(httpGet('http://127.0.0.1/a', 5))\n"
                 "print(httpPost('http://127.0.0.1/a', 'x=1'))\n"
                 "print(downloadFile('http://127.0.0.1/a.zip', 'a.zip'))\n"
                 "print(uploadFile('http://127.0.0.1/up', 'a.zip'))\n"
                 "print(getNetWorkTime())\n"
                 "asynHttpGet('http://127.0.0.1/n', function(body, code) "
                 "print('answered', body, code) end)\n"
                 "sleep(10)\n"),
        (Lines{"[stand-in] httpGet(\"http://127.0.0.1/a\",5): 替身设备没有网络", "nil",
               "[stand-in] httpPost(\"http://127.0.0.1/a\",\"x=1\"): 替身设备没有网络", "nil",
               "[stand-in] downloadFile(\"http://127.0.0.1/a.zip\",\"a.zip\"): 替身设备没有网络",
               "false",
               "[stand-in] uploadFile(\"http://127.0.0.1/up\",\"a.zip\"): 替身设备没有网络", "nil",
               "[stand-in] getNetWorkTime(): 替身设备没有网络", "nil",
               "[stand-in] asynHttpGet(\"http://127.0.0.1/n\",function): 替身设备没有网络",
               "answered\tnil\tnil"}));
}

// A layout preview cannot be shown without a screen: the stand-in says what it received.
TEST_F(DeviceApiTest, APreviewIsToldAsALine) {
    RunTexts("print('listening')"); // the manager hands device lines on once a run has been
    testing_support::WriteFileBytes(
        m_dir / "tmp.zip", BuildQb({{"ui/script.ui", "<窗口/>"}, {"ui/assets.rc", "rc!"}}));
    testing_support::WriteFileBytes(m_dir / "bad.zip", "not an archive");
    ClearLines();
    EXPECT_EQ(m_client->SendFile(DEV_CMD_PREVIEW_UI, "ui", (m_dir / "tmp.zip").c_str()), 1);
    EXPECT_EQ(m_client->SendFile(DEV_CMD_PREVIEW_UI, "ui", (m_dir / "bad.zip").c_str()), 1);
    ASSERT_TRUE(m_events.WaitFor([](auto& e) { return e.lines.size() >= 2; }));
    auto lines = m_events.Read([](auto& e) { return e.lines; });
    EXPECT_EQ(lines[0].text, "[stand-in] 收到界面预览(ui/assets.rc 3 字节, ui/script.ui 9 字节); "
                             "替身设备没有屏幕, 不显示界面");
    EXPECT_EQ(lines[1].text.rfind("[stand-in] 收到界面预览, 但预览包无法读取: ", 0), 0u)
        << lines[1].text;
}

// Without a picture, or with one that is no PNG, what needs the screen says so.
class DeviceApiScreenTest : public DeviceApiTest,
                            public ::testing::WithParamInterface<const char*> {
protected:
    std::string ScreenPath() override {
        std::string name = GetParam();
        if (name.empty())
            return "";
        testing_support::WriteFileBytes(m_dir / name, "GIF89a not a png");
        return (m_dir / name).string();
    }
};

TEST_P(DeviceApiScreenTest, WithoutAUsablePictureTheScreenFunctionsSaySo) {
    std::string what = *GetParam() ? "的屏幕图片不是PNG图片" : "没有屏幕图片";
    EXPECT_EQ(
        Evaluate({"getPixelColor(1, 1)", "getDisplaySize()", "findColor(0,0,0,0,'FFFFFF',0,1)",
                  "colorDiff(1, 2)"}),
        (Lines{"error: getPixelColor: 替身设备" + what, "error: getDisplaySize: 替身设备" + what,
               "error: findColor: 替身设备" + what, "1"}));
    // The dictionary test says why it found nothing.
    testing_support::WriteFileBytes(m_dir / "dict.txt", "1$33$1$0.0.4$3\r\n");
    ClearLines();
    char* text = m_client->TestOcr(0, 0, 0, 0, "FFFFFF", (m_dir / "dict.txt").c_str(), 0.9);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    std::free(text);
    ASSERT_TRUE(m_events.WaitFor([](auto& e) { return !e.lines.empty(); }));
    EXPECT_EQ(m_events.Read([](auto& e) { return e.lines[0].text; })
                  .rfind("[stand-in] 字库测试: 替身设备没有屏幕图片", 0),
              0u);
}

INSTANTIATE_TEST_SUITE_P(NoPicture, DeviceApiScreenTest, ::testing::Values("", "screen.gif"));

} // namespace
