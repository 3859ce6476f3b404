#include "editor/core/xml_formatter.h"

#include <climits>
#include <cstddef>
#include <tinyxml2.h>

namespace {

constexpr std::string_view kCommentOpen = "<!--";
constexpr std::string_view kCommentClose = "-->";

// p is at the opening quote of an attribute value; returns the position after the closing
// quote, or the line's end. XML has no escapes: a backslash is an ordinary byte (Windows paths
// such as "res\" end with one).
// A value without its closing quote on the line runs on into the next (formatter.openQuote).
std::size_t SkipXmlString(XmlFormatter& formatter, std::string_view line, std::size_t p,
                          char quote) {
    const std::size_t close = line.find(quote, p);
    if (close == std::string_view::npos) {
        formatter.openQuote = quote;
        return line.size();
    }
    formatter.openQuote = 0;
    return close + 1;
}

// Opener tokens minus closer tokens on the line.
int ScanXmlLine(XmlFormatter& formatter, std::string_view line) {
    int balance = 0;
    std::size_t p = 0;
    if (formatter.openQuote)
        p = SkipXmlString(formatter, line, 0, formatter.openQuote);
    while (p < line.size()) {
        if (SkipInsideComment(formatter.pendingClosers, line, p))
            continue;
        const unsigned char c = static_cast<unsigned char>(line[p]);
        if ((c == '"' || c == '\'') && formatter.inTag) {
            p = SkipXmlString(formatter, line, p + 1, static_cast<char>(c));
            continue;
        }
        if (IsFormatWordByte(c)) {
            while (p < line.size() && IsFormatWordByte(static_cast<unsigned char>(line[p])))
                ++p;
            continue;
        }
        if (c == '<' && p + 1 < line.size() && line[p + 1] == '/') {
            --balance;
            formatter.inTag = true;
            ++p;
        } else if (c == '<' && !StartsWithAt(line, p, kCommentOpen)) {
            ++balance;
            formatter.inTag = true;
        } else if (c == '>') {
            if (p > 0 && line[p - 1] == '/')
                --balance;
            formatter.inTag = false;
        }
        if (StartsWithAt(line, p, kCommentOpen)) {
            formatter.pendingClosers.emplace_back(kCommentClose);
            p += kCommentOpen.size();
        } else {
            ++p;
        }
    }
    return balance;
}

// Applies the line's balance to the level (one step at most); returns the line's indentation.
int ApplyXmlBalance(XmlFormatter& formatter, int balance) {
    const int level = formatter.level;
    if (balance > 0) {
        if (level < INT_MAX)
            formatter.level = level + 1;
        return level;
    }
    if (balance < 0 && level > 0) {
        formatter.level = level - 1;
        return level - 1;
    }
    return level;
}

void AppendFormattedXmlLine(XmlFormatter& formatter, std::string_view line, std::string& out) {
    AppendIndent(out, ApplyXmlBalance(formatter, ScanXmlLine(formatter, line)));
    out.append(line);
}

} // namespace

bool IsWellFormedXml(std::string_view text) {
    // The parser stops at a NUL byte and would judge only what precedes it; XML allows none.
    if (text.empty() || text.find('\0') != std::string_view::npos)
        return false;
    tinyxml2::XMLDocument document;
    return document.Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS;
}

std::string FormatXmlLine(XmlFormatter& formatter, std::string_view line) {
    std::string out;
    AppendFormattedXmlLine(formatter, line, out);
    return out;
}

std::string FormatXmlSource(XmlFormatter& formatter, std::string_view text) {
    formatter.level = 0;
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    ForEachRawLine(text, [&](std::string_view raw) {
        const bool startsInside = formatter.openQuote != 0;
        const std::string_view left = TrimLeftSpaceView(raw);
        const std::string_view trimmed = TrimRightSpaceView(left);
        // The line as the scan sees it: from its start when a value runs into it.
        const std::string_view scanned = startsInside ? TrimRightSpaceView(raw) : trimmed;
        const int indent = ApplyXmlBalance(formatter, ScanXmlLine(formatter, scanned));
        const bool endsInside = formatter.openQuote != 0;
        if (!startsInside)
            AppendIndent(out, indent);
        const std::size_t start = startsInside ? 0 : raw.size() - left.size();
        const std::size_t end = endsInside ? raw.size() : raw.size() - left.size() + trimmed.size();
        out.append(raw.substr(start, end - start));
        out.push_back('\n');
    });
    return out;
}

std::string WrapXmlComment(std::string_view text) {
    if (text.empty())
        return {};
    std::string out;
    out.reserve(text.size() + kCommentOpen.size() + kCommentClose.size());
    out.append(kCommentOpen).append(text).append(kCommentClose);
    return out;
}

std::string UnwrapXmlComment(std::string_view text) {
    std::string_view prefix;
    std::string_view suffix;
    const std::size_t open = text.find(kCommentOpen);
    if (open != std::string_view::npos) {
        prefix = text.substr(0, open);
        text.remove_prefix(open + kCommentOpen.size());
    }
    const std::size_t close = text.rfind(kCommentClose);
    if (close != std::string_view::npos) {
        suffix = text.substr(close + kCommentClose.size());
        text = text.substr(0, close);
    }
    std::string out;
    out.reserve(prefix.size() + text.size() + suffix.size());
    out.append(prefix).append(text).append(suffix);
    return out;
}
