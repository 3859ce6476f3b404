#include "base/text_util.h"

#include <cstdint>

#include "base/gbk.h"

std::string AnsiToUtf8(const std::string& ansi) {
    return GbkToUtf8(ansi);
}

std::string Utf8ToAnsi(const std::string& utf8) {
    return Utf8ToGbk(utf8);
}

namespace {

bool IsTrimmed(char c) {
    return c == '\n' || c == '\r' || c == ' ';
}

char FoldAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

int Sign(int value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

std::string StrTrimLeft(const std::string& text) {
    size_t start = 0;
    while (start < text.size() && IsTrimmed(text[start]))
        ++start;
    return text.substr(start);
}

std::string StrTrim(const std::string& text) {
    std::string left = StrTrimLeft(text);
    size_t end = left.size();
    while (end > 0 && IsTrimmed(left[end - 1]))
        --end;
    left.resize(end);
    return left;
}

bool StrStartsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool StrEndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty())
        return;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

int CompareText(const std::string& a, const std::string& b, bool ignoreCase, int n) {
    if (n >= 1 && a.size() < static_cast<size_t>(n))
        return -1;
    std::string left = a, right = b;
    if (ignoreCase) {
        for (char& c : left)
            c = FoldAscii(c);
        for (char& c : right)
            c = FoldAscii(c);
    }
    if (n >= 1) {
        left.resize(static_cast<size_t>(n));
        if (right.size() > static_cast<size_t>(n))
            right.resize(static_cast<size_t>(n));
    }
    return Sign(left.compare(right));
}

void SplitString(const std::string& text, const char* separator, std::vector<std::string>* out) {
    if (!separator || !*separator) {
        if (!text.empty())
            out->push_back(text);
        return;
    }
    size_t start = 0;
    size_t hit;
    while ((hit = text.find(separator, start)) != std::string::npos) {
        if (hit > start)
            out->push_back(text.substr(start, hit - start));
        start = hit + 1; // only the separator's first byte is skipped
    }
    if (start < text.size())
        out->push_back(text.substr(start));
}

int HexToInt(const char* text) {
    if (!text)
        return 0;
    uint32_t value = 0;
    for (; *text; ++text) {
        char c = *text;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            continue;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return static_cast<int>(value);
}

std::string JsonStringLiteral(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                static const char kHex[] = "0123456789abcdef";
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
            } else if (c == 0xE2 && i + 2 < text.size() &&
                       static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                       (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xA8) {
                out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                i += 2;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string LuaStringLiteral(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\0':
            out += "\\000"; // three digits: a digit after it must not join the escape
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}
