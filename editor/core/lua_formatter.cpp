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

// What a line ends inside of, by Lua's own reading: a long string or long comment (its closer)
// or a quoted string continued by an escaped line end (its quote). The bytes of such a literal
// are its value, so lines that start or end inside one keep their white space as it is.
struct OpenLiteral {
    std::string closer;
    char quote = 0;
    bool unclosedQuote = false; // the line ended inside a quoted string that does not go on
    bool Open() const { return quote != 0 || !closer.empty(); }
};

// The length of the long bracket "[", "="..., "[" at p (its level + 2), or 0 when none is there.
std::size_t LongBracketAt(std::string_view line, std::size_t p) {
    if (p >= line.size() || line[p] != '[')
        return 0;
    std::size_t q = p + 1;
    while (q < line.size() && line[q] == '=')
        ++q;
    return q < line.size() && line[q] == '[' ? q - p + 1 : 0;
}

// p is inside a quoted string; returns the position after its closing quote, or the line's end
// with *continued set when an escape carries the string onto the next line ("\" or "\z" last),
// or npos when the line ends inside the string otherwise (a string Lua refuses).
std::size_t ScanQuoted(std::string_view line, std::size_t p, char quote, bool* continued) {
    *continued = false;
    while (p < line.size()) {
        if (line[p] == quote)
            return p + 1;
        if (line[p] != '\\') {
            ++p;
            continue;
        }
        if (p + 1 == line.size()) {
            *continued = true;
            return line.size();
        }
        if (line[p + 1] == 'z') {
            p += 2;
            while (p < line.size() && IsFormatSpace(static_cast<unsigned char>(line[p])))
                ++p;
            if (p == line.size()) {
                *continued = true;
                return p;
            }
            continue;
        }
        p += 2;
    }
    *continued = false;
    return std::string_view::npos; // not closed on this line
}

// p is after a long bracket's opening; closes the literal when its closer is on the line.
std::size_t ScanLong(std::string_view line, std::size_t p, OpenLiteral& open) {
    const std::size_t end = line.find(open.closer, p);
    if (end == std::string_view::npos)
        return line.size();
    p = end + open.closer.size();
    open.closer.clear();
    return p;
}

// Reads one raw line as Lua does and leaves in `open` what is still open at its end.
void TrackLiterals(std::string_view line, OpenLiteral& open) {
    std::size_t p = 0;
    open.unclosedQuote = false;
    // The rest of the line is inside a quoted string that ends with it: its white space is the
    // string's, and trimming it could turn a backslash into a line continuation.
    auto unclosed = [&](std::size_t at) {
        if (at != std::string_view::npos)
            return false;
        open.unclosedQuote = true;
        return true;
    };
    if (open.quote) {
        bool continued = false;
        p = ScanQuoted(line, p, open.quote, &continued);
        if (continued)
            return;
        open.quote = 0;
        if (unclosed(p))
            return;
    } else if (!open.closer.empty()) {
        p = ScanLong(line, p, open);
    }
    while (p < line.size() && !open.Open()) {
        const char c = line[p];
        const bool comment = c == '-' && p + 1 < line.size() && line[p + 1] == '-';
        const std::size_t bracket = LongBracketAt(line, comment ? p + 2 : p);
        if (c == '"' || c == '\'') {
            bool continued = false;
            p = ScanQuoted(line, p + 1, c, &continued);
            if (continued)
                open.quote = c;
            else if (unclosed(p))
                return;
        } else if (bracket > 0) {
            const std::size_t at = comment ? p + 2 : p;
            open.closer = "]" + std::string(bracket - 2, '=') + "]";
            p = ScanLong(line, at + bracket, open);
        } else if (comment) {
            return;
        } else {
            ++p;
        }
    }
}

void AppendFormattedSourceLine(LuaFormatter& formatter, OpenLiteral& open, std::string_view raw,
                               std::string& out) {
    const bool startsInside = open.Open();
    TrackLiterals(raw, open);
    const bool endsInside = open.Open() || open.unclosedQuote;
    const std::string_view left = TrimLeftSpaceView(raw);
    const std::string_view trimmed = TrimRightSpaceView(left);
    const int indent = ApplyLuaTokens(formatter, ScanLuaLine(formatter, trimmed));
    if (!startsInside && !endsInside) {
        AppendIndent(out, indent);
        out.append(trimmed);
        return;
    }
    const std::size_t start = startsInside ? 0 : raw.size() - left.size();
    const std::size_t end = endsInside ? raw.size() : raw.size() - left.size() + trimmed.size();
    if (!startsInside)
        AppendIndent(out, indent);
    out.append(raw.substr(start, end - start));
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
    formatter.level = 0;
    OpenLiteral open;
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    ForEachLuaLine(text, [&](std::string_view raw) {
        AppendFormattedSourceLine(formatter, open, raw, out);
        out.push_back('\n');
    });
    return out;
}
