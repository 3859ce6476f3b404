#include "editor/core/lua_formatter.h"

#include <climits>
#include <cstddef>

namespace {

constexpr std::string_view kFunctionKeyword = "function";

// p is at the opening quote; returns the position after the closing one, or the line's end.
std::size_t SkipLuaString(std::string_view line, std::size_t p) {
    const char quote = line[p];
    for (++p; p < line.size(); ++p) {
        if (line[p] == '\\' && p + 1 < line.size())
            ++p;
        else if (line[p] == quote)
            return p + 1;
    }
    return p;
}

// p is at "--". Pushes the closer of a long comment and returns the position after its opening
// bracket, or returns the line's end for a line comment.
std::size_t SkipLuaComment(LuaFormatter& formatter, std::string_view line, std::size_t p) {
    std::size_t q = p + 2;
    if (q < line.size() && line[q] == '[') {
        std::size_t r = q + 1;
        while (r < line.size() && line[r] == '=')
            ++r;
        if (r < line.size() && line[r] == '[') {
            const std::size_t equals = r - q - 1;
            formatter.pendingClosers.push_back("]" + std::string(equals, '=') + "]");
            return r + 1;
        }
    }
    return line.size();
}

struct LineTokens {
    LuaKeywordRole first = LuaKeywordRole::kNone;
    int stillOpen = 0; // openers not closed again on the same line
};

void AddToken(LineTokens& tokens, LuaKeywordRole role) {
    if (tokens.first == LuaKeywordRole::kNone)
        tokens.first = role;
    if (role == LuaKeywordRole::kOpener)
        ++tokens.stillOpen;
    else if (role == LuaKeywordRole::kCloser && tokens.stillOpen > 0)
        --tokens.stillOpen;
}

LineTokens ScanLuaLine(LuaFormatter& formatter, std::string_view line) {
    LineTokens tokens;
    std::size_t p = 0;
    while (p < line.size()) {
        if (SkipInsideComment(formatter.pendingClosers, line, p))
            continue;
        if (p == 0)
            CollectFunctionName(formatter, line);
        const unsigned char c = static_cast<unsigned char>(line[p]);
        if (c == '"' || c == '\'') {
            p = SkipLuaString(line, p);
        } else if (IsFormatWordByte(c)) {
            const std::size_t start = p;
            while (p < line.size() && IsFormatWordByte(static_cast<unsigned char>(line[p])))
                ++p;
            const LuaKeywordRole role = ClassifyLuaKeyword(line.substr(start, p - start));
            if (role != LuaKeywordRole::kNone)
                AddToken(tokens, role);
        } else if (c == '-' && p + 1 < line.size() && line[p + 1] == '-') {
            p = SkipLuaComment(formatter, line, p);
        } else {
            ++p;
        }
    }
    return tokens;
}

// Applies the line's tokens to the level; returns the line's indentation.
int ApplyLuaTokens(LuaFormatter& formatter, const LineTokens& tokens) {
    const int level = formatter.level;
    const int outdented = level > 0 ? level - 1 : 0;
    switch (tokens.first) {
    case LuaKeywordRole::kOpener:
        if (tokens.stillOpen > 0 && level < INT_MAX)
            formatter.level = level + 1;
        return level;
    case LuaKeywordRole::kMiddle:
        return outdented;
    case LuaKeywordRole::kCloser:
        formatter.level = outdented;
        return outdented;
    case LuaKeywordRole::kNone:
        break;
    }
    return level;
}

void AppendFormattedLuaLine(LuaFormatter& formatter, std::string_view line, std::string& out) {
    const int indent = ApplyLuaTokens(formatter, ScanLuaLine(formatter, line));
    AppendIndent(out, indent);
    out.append(line);
}

} // namespace

LuaKeywordRole ClassifyLuaKeyword(std::string_view word) {
    if (word == "function" || word == "while" || word == "repeat" || word == "for" || word == "if")
        return LuaKeywordRole::kOpener;
    if (word == "else" || word == "elseif")
        return LuaKeywordRole::kMiddle;
    if (word == "end" || word == "until")
        return LuaKeywordRole::kCloser;
    return LuaKeywordRole::kNone;
}

void CollectFunctionName(LuaFormatter& formatter, std::string_view line) {
    const std::size_t afterKeyword = kFunctionKeyword.size();
    if (!StartsWithAt(line, 0, kFunctionKeyword) || line.size() <= afterKeyword ||
        !IsFormatSpace(static_cast<unsigned char>(line[afterKeyword])))
        return;
    std::size_t p = afterKeyword + 1;
    while (p < line.size() && IsFormatSpace(static_cast<unsigned char>(line[p])))
        ++p;
    const std::size_t start = p;
    while (p < line.size() &&
           (IsFormatWordByte(static_cast<unsigned char>(line[p])) || line[p] == '.'))
        ++p;
    if (p > start)
        formatter.functionNames.emplace_back(line.substr(start, p - start));
}

std::string FormatLuaLine(LuaFormatter& formatter, std::string_view line) {
    std::string out;
    AppendFormattedLuaLine(formatter, line, out);
    return out;
}

std::string FormatLuaSource(LuaFormatter& formatter, std::string_view text) {
    return FormatAllLines(formatter, text, AppendFormattedLuaLine);
}
