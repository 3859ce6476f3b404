#include "snaptools/core/color_search_code.h"

#include <gtest/gtest.h>

namespace {

const PickPointList kTwo = {{10, 20, 0x123456, 0}, {30, 40, 0xABCDEF, 0x101010}};
const PickPointList kThree = {
    {100, 200, 0x111111, 0}, {110, 205, 0x222222, 0}, {90, 190, 0x333333, 0}};

TEST(BuildColorText, WritesEachFunctionsForm) {
    struct Case {
        PickPointList points;
        int function;
        std::string text;
    } cases[] = {
        {kTwo, kFindColor, "\"123456|ABCDEF-101010\""},
        {kTwo, kCmpColorEx, "\"10|20|123456,30|40|ABCDEF-101010\""},
        {kTwo, kFindMultiColor, "\"123456\",\"20|20|ABCDEF-101010\""},
        {kThree, kFindMultiColor, "\"111111\",\"10|5|222222|-10|-10|333333\""},
        {{{5, 5, 0x0000FF, 0x010101}}, kFindMultiColor, "\"0000FF-010101\",\"\""}, // lone point
        {{{5, 5, 0x0000FF, 0}}, kFindColor, "\"0000FF\""},
        {{{-3, 7, 0xFFFFFFFF, 0}}, kCmpColorEx, "\"-3|7|FFFFFFFF\""}, // a pick outside a picture
        {{}, kFindColor, ""},
        {{}, kFindMultiColor, ""},
        {kTwo, 7, "\"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildColorText(c.points, c.function), c.text) << c.function;
}

TEST(BuildColorText, DictionaryFormHasNoQuotes) {
    EXPECT_EQ(BuildBinarizeColorText(kTwo), "123456|ABCDEF-101010");
    EXPECT_EQ(BuildBinarizeColorText({}), "");
}

TEST(BuildColorSearchCode, FormatsEachSnippet) {
    std::string code;
    ASSERT_EQ(BuildColorSearchCode(kFindColor, FormatRangeText(0, 0, 0, 0),
                                   BuildColorText({{1, 2, 0x0000FF, 0}}, kFindColor), 0, "0.9",
                                   &code),
              ColorCodeStatus::kOk);
    EXPECT_EQ(code, "intX,intY,index = findColor(0,0,0,0,\"0000FF\",0,0.9)\r\n"
                    "if intX>-1 and intY>-1 then \r\n \r\nend");

    ASSERT_EQ(BuildColorSearchCode(kCmpColorEx, "1,2,3,4", BuildColorText(kTwo, kCmpColorEx), 3,
                                   "0.85", &code),
              ColorCodeStatus::kOk);
    EXPECT_EQ(code, "if cmpColorEx(\"10|20|123456,30|40|ABCDEF-101010\",0.85) == 1 then\r\n"
                    "\r\nend\r\n");

    ASSERT_EQ(BuildColorSearchCode(kFindMultiColor, FormatRangeText(5, 6, 700, 800),
                                   BuildColorText(kThree, kFindMultiColor), 4, "1.5", &code),
              ColorCodeStatus::kOk);
    EXPECT_EQ(code, "intX,intY = findMultiColor(5,6,700,800,\"111111\",\"10|5|222222|-10|-10|"
                    "333333\",4,1.5)\r\nif intX>-1 and intY>-1 then \r\n \r\nend");
}

TEST(BuildColorSearchCode, RefusesWhatWouldNotBeValidCode) {
    struct Case {
        int function;
        std::string color, similarity;
        ColorCodeStatus status;
    } cases[] = {
        {kFindColor, "\"0000FF\"", "1.5", ColorCodeStatus::kOk}, // only the characters count
        {kFindColor, "\"0000FF\"", "1", ColorCodeStatus::kOk},
        {kFindColor, "\"0000FF\"", ".9", ColorCodeStatus::kOk},
        {kFindColor, "\"0000FF\"", "0,9", ColorCodeStatus::kBadSimilarity},
        {kFindColor, "\"0000FF\"", "", ColorCodeStatus::kBadSimilarity},
        {kFindColor, "\"0000FF\"", ".", ColorCodeStatus::kBadSimilarity},
        {kFindColor, "\"0000FF\"", "0.9.1", ColorCodeStatus::kBadSimilarity},
        {kFindColor, "\"0000FF\"", "-0.9", ColorCodeStatus::kBadSimilarity},
        {kFindColor, "", "0.9", ColorCodeStatus::kNoColor},
        {kFindColor, "", "x", ColorCodeStatus::kBadSimilarity}, // the similarity is checked first
        {-1, "\"0000FF\"", "0.9", ColorCodeStatus::kNoFunction},
        {3, "\"0000FF\"", "0.9", ColorCodeStatus::kNoFunction},
    };
    for (const Case& c : cases) {
        std::string code = "untouched";
        EXPECT_EQ(BuildColorSearchCode(c.function, "0,0,0,0", c.color, 0, c.similarity, &code),
                  c.status)
            << c.similarity;
        if (c.status != ColorCodeStatus::kOk) {
            EXPECT_EQ(code, "untouched");
        }
    }
}

TEST(ColorSearchCode, ListTexts) {
    EXPECT_STREQ(kColorSearchFunctionNames[kFindMultiColor], "findMultiColor");
    EXPECT_STREQ(kSearchDirectionNames[1], "1:从中心往四周");
    EXPECT_EQ(FormatRangeText(-1, 2, 3, 4), "-1,2,3,4");
}

} // namespace
