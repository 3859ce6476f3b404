#include "snaptools/core/color_search_code.h"

#include <cstdio>

const char* const kColorSearchFunctionNames[kColorSearchFunctionCount] = {"findColor", "cmpColorEx",
                                                                          "findMultiColor"};

const char* const kSearchDirectionNames[kSearchDirectionCount] = {
    "0:从左上往右下", "1:从中心往四周", "2:从右下往左上", "3:从左下往右上", "4:从右上往左下"};

const char* const kSimilarityMessage = "相似度只能是0到1.0之间的小数";

namespace {

std::string Hex6(uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%06X", value);
    return buffer;
}

// The colour with its offset when there is one.
std::string ColorWithOffset(const PickPoint& p) {
    return p.offset ? Hex6(p.color) + "-" + Hex6(p.offset) : Hex6(p.color);
}

std::string XyPrefix(long long x, long long y) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%lld|%lld|", x, y);
    return buffer;
}

void AppendPoint(const PickPointList& points, size_t i, int function, std::string* text) {
    const PickPoint& p = points[i];
    bool last = i + 1 == points.size();
    switch (function) {
    case kFindColor:
        *text += ColorWithOffset(p);
        if (!last)
            *text += "|";
        break;
    case kCmpColorEx:
        *text += XyPrefix(p.x, p.y) + ColorWithOffset(p);
        if (!last)
            *text += ",";
        break;
    case kFindMultiColor:
        if (i == 0) {
            // The first point's colour is its own quoted text; a lone point still gets an empty
            // second text so the call keeps its two string arguments.
            *text += ColorWithOffset(p) + "\",\"";
        } else {
            const PickPoint& first = points.front();
            *text += XyPrefix(static_cast<long long>(p.x) - first.x,
                              static_cast<long long>(p.y) - first.y) +
                     ColorWithOffset(p);
            if (!last)
                *text += "|";
        }
        break;
    default:
        break;
    }
}

} // namespace

std::string BuildColorText(const PickPointList& points, int function) {
    if (points.empty())
        return std::string();
    std::string text = "\"";
    for (size_t i = 0; i < points.size(); ++i)
        AppendPoint(points, i, function, &text);
    return text + "\"";
}

std::string BuildBinarizeColorText(const PickPointList& points) {
    std::string text;
    for (size_t i = 0; i < points.size(); ++i)
        AppendPoint(points, i, kFindColor, &text);
    return text;
}

std::string FormatRangeText(int left, int top, int right, int bottom) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d", left, top, right, bottom);
    return buffer;
}

bool IsValidSimilarityText(const std::string& text) {
    int digits = 0;
    int points = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else
            return false;
    }
    return digits > 0 && points <= 1;
}

ColorCodeStatus BuildColorSearchCode(int function, const std::string& rangeText,
                                     const std::string& colorText, int direction,
                                     const std::string& similarityText, std::string* code) {
    if (function < 0 || function >= kColorSearchFunctionCount)
        return ColorCodeStatus::kNoFunction;
    if (!IsValidSimilarityText(similarityText))
        return ColorCodeStatus::kBadSimilarity;
    if (colorText.empty())
        return ColorCodeStatus::kNoColor;
    std::string dir = std::to_string(direction);
    switch (function) {
    case kFindColor:
        *code = "intX,intY,index = findColor(" + rangeText + "," + colorText + "," + dir + "," +
                similarityText + ")\r\nif intX>-1 and intY>-1 then \r\n \r\nend";
        break;
    case kCmpColorEx:
        *code = "if cmpColorEx(" + colorText + "," + similarityText + ") == 1 then\r\n\r\nend\r\n";
        break;
    default:
        *code = "intX,intY = findMultiColor(" + rangeText + "," + colorText + "," + dir + "," +
                similarityText + ")\r\nif intX>-1 and intY>-1 then \r\n \r\nend";
        break;
    }
    return ColorCodeStatus::kOk;
}
