#include "snaptools/core/font_test_code.h"

#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

TEST(FontTestCode, GeneratesOcrAndFindStrCode) {
    FontTestRange range{1, 2, 300, 400};
    EXPECT_EQ(BuildFontTestCode(kFontTestOcr, "dict.txt", range, "", "0000FF-101010", 0.9),
              "setDict(0,\"dict.txt\") --字库需要放到资源文件中\r\nuseDict(0)\r\n"
              "local str = ocr(1,2,300,400,\"0000FF-101010\",0.90)\r\nif str ~= nil then\r\nend");
    EXPECT_EQ(BuildFontTestCode(kFontTestFindStr, "my.txt", range, "中文", "FFFFFF", 1.0),
              "setDict(0,\"my.txt\") --字库需要放到资源文件中\r\nuseDict(0)\r\n"
              "local ret,x,y = findStr(1,2,300,400,\"中文\",\"FFFFFF\",1.00)\r\n"
              "if x >=0 and y >= 0 then\r\nend");
}

TEST(FontTestCode, RequestFromTheDialogsFields) {
    testing_support::TempDir dir;
    std::string path = (dir / "字库.txt").string();
    testing_support::WriteFileBytes(path, "");
    FontTestFields fields{"1,2,3", kDefaultFontTestColorField, "", "1.5", path};
    FontTestRequest request;
    EXPECT_FALSE(ReadFontTestRequest(kFontTestFindStr, fields, &request)) << "no text to find";
    ASSERT_TRUE(ReadFontTestRequest(kFontTestOcr, fields, &request));
    EXPECT_EQ(BuildFontTestCode(request),
              "setDict(0,\"字库.txt\") --字库需要放到资源文件中\r\nuseDict(0)\r\n"
              "local str = ocr(0,0,0,0,\"FFFFFF\",1.00)\r\nif str ~= nil then\r\nend");
    fields.findText = "确定";
    fields.color = "\"0000FF|FFFFFF-101010\"";
    fields.dictPath = (dir / "gone.txt").string();
    ASSERT_TRUE(ReadFontTestRequest(kFontTestFindStr, fields, &request));
    EXPECT_EQ(BuildFontTestCode(request),
              "setDict(0,\"\") --字库需要放到资源文件中\r\nuseDict(0)\r\n"
              "local ret,x,y = findStr(0,0,0,0,\"确定\",\"0000FF|FFFFFF-101010\",1.00)\r\n"
              "if x >=0 and y >= 0 then\r\nend");
}

TEST(FontTestCode, TextsAreEscapedIntoLuaStrings) {
    std::string code =
        BuildFontTestCode(kFontTestFindStr, "a\"b.txt", FontTestRange{}, "say \"hi\"\\\n", "F", 0);
    EXPECT_NE(code.find("setDict(0,\"a\\\"b.txt\")"), std::string::npos) << code;
    EXPECT_NE(code.find("findStr(0,0,0,0,\"say \\\"hi\\\"\\\\\\n\",\"F\",0.00)"), std::string::npos)
        << code;
}

TEST(FontTestCode, NumbersIgnoreTheUsersLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    testing_support::TempDir localeDir;
    bool ownLocPath = false;
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        // Build one where the system has the sources but no compiled German locale.
        std::string command =
            "localedef -i de_DE -f UTF-8 '" + localeDir.str() + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (!std::getenv("LOCPATH") && std::system(command.c_str()) == 0)
            ownLocPath = setenv("LOCPATH", localeDir.str().c_str(), 1) == 0;
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
            if (ownLocPath)
                unsetenv("LOCPATH");
            GTEST_SKIP() << "no locale with a decimal comma";
        }
    }
    std::string code = BuildFontTestCode(kFontTestOcr, "d.txt", FontTestRange{}, "", "F", 0.5);
    double similarity = ParseSimilarity("0.75");
    char shown[16];
    std::snprintf(shown, sizeof shown, "%.1f", 0.5);
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (ownLocPath)
        unsetenv("LOCPATH");
    EXPECT_STREQ(shown, "0,5") << "the locale is in force";
    EXPECT_NE(code.find(",0.50)"), std::string::npos) << code;
    EXPECT_EQ(similarity, 0.75);
}

TEST(FontTestCode, ReadsTheRequestFields) {
    struct RangeCase {
        std::string text;
        int x1, y1, x2, y2;
    } ranges[] = {
        {"1,2,3,4", 1, 2, 3, 4},     {",1,,2,3,4,", 1, 2, 3, 4}, // empty pieces are dropped
        {"1,2,3", 0, 0, 0, 0},       {"1,2,3,4,5", 0, 0, 0, 0},
        {"a,-2, 3,4x", 0, -2, 3, 4}, {"99999999999,0,0,0", 2147483647, 0, 0, 0},
    };
    for (const RangeCase& c : ranges) {
        FontTestRange r = ParseRangeText(c.text);
        EXPECT_EQ(std::vector<int>({r.x1, r.y1, r.x2, r.y2}),
                  std::vector<int>({c.x1, c.y1, c.x2, c.y2}))
            << c.text;
    }

    struct ColorCase {
        std::string field, color;
    } colors[] = {
        {"\"0000FF-101010|FFFFFF\"", "0000FF-101010|FFFFFF"}, // the quotes go
        {"", "FFFFFF"},
        {"\"\"", "FFFFFF"},
        {"xyz 12,g", "12"},
    };
    for (const ColorCase& c : colors)
        EXPECT_EQ(CleanFontTestColor(c.field), c.color) << c.field;

    struct SimilarityCase {
        std::string field;
        double value;
    } similarities[] = {
        {"0.9", 0.9}, {"1.5", 1.0},    {"-2", 0.0},  {"abc", 0.0}, {"", 0.0},
        {"0,9", 0.0}, {" .25x", 0.25}, {"nan", 0.0}, {"inf", 1.0}, {"1e-400", 0.0},
    };
    for (const SimilarityCase& c : similarities)
        EXPECT_DOUBLE_EQ(ParseSimilarity(c.field), c.value) << c.field;
}

} // namespace
