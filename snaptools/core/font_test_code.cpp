#include "snaptools/core/font_test_code.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

#include "base/file_util.h"
#include "base/text_util.h"

const char* const kFindTextMissingMessage = "请输入要查找的文字";
const char* const kDefaultFontTestColorField = "\"FFFFFF\"";

namespace {

// atoi's reading of one piece, saturated to int.
int ReadInt(const std::string& piece) {
    size_t i = 0;
    while (i < piece.size() && (piece[i] == ' ' || (piece[i] >= '\t' && piece[i] <= '\r')))
        ++i;
    if (i < piece.size() && piece[i] == '+')
        ++i;
    long long value = 0;
    const char* first = piece.data() + i;
    const char* last = piece.data() + piece.size();
    auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::result_out_of_range)
        return (first < last && *first == '-') ? INT32_MIN : INT32_MAX;
    if (error != std::errc() || end == first)
        return 0;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(value);
}

bool IsKeptColorChar(char c) {
    return c == '-' || c == '|' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
           (c >= 'A' && c <= 'F');
}

// "%.2f" in the C locale whatever the process's locale says.
std::string FormatTwoDecimals(double value) {
    char buffer[64];
    auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return error == std::errc() ? std::string(buffer, end) : std::string("0.00");
}

} // namespace

FontTestRange ParseRangeText(const std::string& text) {
    std::vector<std::string> pieces;
    SplitString(text, ",", &pieces);
    FontTestRange range;
    if (pieces.size() != 4)
        return range;
    range.x1 = ReadInt(pieces[0]);
    range.y1 = ReadInt(pieces[1]);
    range.x2 = ReadInt(pieces[2]);
    range.y2 = ReadInt(pieces[3]);
    return range;
}

std::string CleanFontTestColor(const std::string& field) {
    std::string kept;
    for (char c : field) {
        if (IsKeptColorChar(c))
            kept += c;
    }
    return kept.empty() ? std::string("FFFFFF") : kept;
}

double ParseSimilarity(const std::string& field) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    double value = strtod_l(field.c_str(), nullptr, cLocale); // no number reads as 0
    if (std::isnan(value))
        return 0.0;
    return value > 1.0 ? 1.0 : (value < 0.0 ? 0.0 : value);
}

std::string BuildFontTestCode(int mode, const std::string& dictFileName, const FontTestRange& range,
                              const std::string& findText, const std::string& colorText,
                              double similarity) {
    std::string code = "setDict(0," + LuaStringLiteral(dictFileName) +
                       ") --字库需要放到资源文件中\r\nuseDict(0)\r\n";
    char xy[64];
    std::snprintf(xy, sizeof xy, "%d,%d,%d,%d", range.x1, range.y1, range.x2, range.y2);
    std::string sim = FormatTwoDecimals(similarity);
    if (mode == kFontTestFindStr) {
        code += std::string("local ret,x,y = findStr(") + xy + "," + LuaStringLiteral(findText) +
                "," + LuaStringLiteral(colorText) + "," + sim +
                ")\r\nif x >=0 and y >= 0 then\r\nend";
    } else {
        code += std::string("local str = ocr(") + xy + "," + LuaStringLiteral(colorText) + "," +
                sim + ")\r\nif str ~= nil then\r\nend";
    }
    return code;
}

bool ReadFontTestRequest(int mode, const FontTestFields& fields, FontTestRequest* out) {
    if (mode == kFontTestFindStr && fields.findText.empty())
        return false;
    out->mode = mode;
    out->range = ParseRangeText(fields.range);
    out->color = CleanFontTestColor(fields.color);
    out->findText = mode == kFontTestFindStr ? fields.findText : std::string();
    out->similarity = ParseSimilarity(fields.similarity);
    out->dictPath = fields.dictPath;
    return true;
}

std::string FontTestDictName(const std::string& dictPath) {
    return GetFileNameOfPath(dictPath);
}

std::string BuildFontTestCode(const FontTestRequest& request) {
    return BuildFontTestCode(request.mode, FontTestDictName(request.dictPath), request.range,
                             request.findText, request.color, request.similarity);
}
