#include "snaptools/core/dict_line.h"

#include <climits>
#include <string_view>

std::vector<std::string> SplitStdString(const std::string& text, char delimiter) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t hit = text.find(delimiter, start);
        if (hit == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, hit - start));
        start = hit + 1;
    }
}

namespace {

// atoi's reading without its overflow: the value saturates at the ends of int.
long long ReadDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX)
            value = static_cast<long long>(INT_MAX) + 1; // past the end either way
    }
    if (negative)
        return -value;
    return value > INT_MAX ? INT_MAX : value;
}

// Codes are written by the tool in ASCII; other bytes in one are damage, and would not survive
// the file's trimming and encoding unchanged.
bool IsCodePiece(std::string_view piece) {
    for (unsigned char c : piece) {
        if (c < 0x21 || c > 0x7E)
            return false;
    }
    return true;
}

// Splits at delimiter into at most max pieces; false when there would be more.
bool SplitView(std::string_view text, char delimiter, std::string_view* pieces, size_t max,
               size_t* count) {
    *count = 0;
    for (;;) {
        if (*count == max)
            return false;
        size_t hit = text.find(delimiter);
        pieces[(*count)++] = text.substr(0, hit);
        if (hit == std::string_view::npos)
            return true;
        text.remove_prefix(hit + 1);
    }
}

} // namespace

bool ParseDictLineFields(const std::string& line, DictLineFields* out) {
    std::string_view pieces[5];
    size_t count = 0;
    if (!SplitView(line, '$', pieces, 5, &count) || count < 4)
        return false;
    size_t first = count - 4;
    for (size_t i = first; i < count; ++i) {
        if (!IsCodePiece(pieces[i]))
            return false;
    }
    std::string_view hex = pieces[first];
    long long width = ReadDecimal(pieces[first + 3]);
    if (width < 0 || hex.empty() || hex.size() % 2)
        return false;
    std::string_view dotted[3];
    size_t dots = 0;
    if (!SplitView(pieces[first + 2], '.', dotted, 3, &dots) || dots != 3)
        return false;
    out->text = first ? std::string(pieces[0]) : std::string();
    out->hex = hex;
    out->p1 = pieces[first + 1];
    out->p2 = pieces[first + 2];
    out->widthText = pieces[first + 3];
    out->width = width;
    out->setDots = ReadDecimal(dotted[2]);
    return true;
}

bool ParseDictLine(const std::string& line, GlyphCode* code, std::string* text) {
    std::string_view pieces[5];
    size_t count = 0;
    if (!SplitView(line, '$', pieces, 5, &count) || count < 4)
        return false;
    DictLineFields fields;
    if (!ParseDictLineFields(line, &fields))
        return false;
    // The code is the line after the text piece, as written.
    size_t codeStart = count == 5 ? pieces[0].size() + 1 : 0;
    code->assign(line, codeStart, std::string::npos);
    *text = std::move(fields.text);
    return true;
}

DictLine MakeDictLine(const GlyphCode& code, const std::string& text) {
    return text.empty() ? code : text + "$" + code;
}
