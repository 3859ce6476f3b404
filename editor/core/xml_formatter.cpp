#include "editor/core/xml_formatter.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <tinyxml2.h>

namespace {

constexpr std::string_view kCommentOpen = "<!--";
constexpr std::string_view kCommentClose = "-->";
constexpr std::string_view kCDataOpen = "<![CDATA[";
constexpr std::string_view kCDataClose = "]]>";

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
        // A CDATA section is text: nothing in it is a tag, and it opens no element.
        if (StartsWithAt(line, p, kCDataOpen)) {
            formatter.pendingClosers.emplace_back(kCDataClose);
            p += kCDataOpen.size();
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

// The end of the markup that starts with "<" at p ("<!--...-->", "<?...?>", "<!...>" or a tag
// whose quoted values may hold ">"); the text's end when it is not closed. Attribute values are
// marked in `data`.
std::size_t MarkupEnd(std::string_view text, std::size_t p, std::vector<bool>& data) {
    auto after = [&](std::string_view close, std::size_t from) {
        const std::size_t at = text.find(close, from);
        return at == std::string_view::npos ? text.size() : at + close.size();
    };
    if (StartsWithAt(text, p, kCommentOpen))
        return after(kCommentClose, p + kCommentOpen.size());
    if (StartsWithAt(text, p, "<?"))
        return after("?>", p + 2);
    if (StartsWithAt(text, p, "<!"))
        return after(">", p + 2);
    for (std::size_t q = p + 1; q < text.size(); ++q) {
        if (text[q] == '>')
            return q + 1;
        if (text[q] != '"' && text[q] != '\'')
            continue;
        const std::size_t close = text.find(text[q], q + 1);
        const std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
        std::fill(data.begin() + static_cast<std::ptrdiff_t>(q),
                  data.begin() + static_cast<std::ptrdiff_t>(end), true);
        q = end - 1;
    }
    return text.size();
}

// Whether the start tag's xml:space asks for its content to be kept as it is: "preserve" yes,
// "default" no, anything else (or none) as the enclosing element says.
bool PreservesSpace(std::string_view tag, bool inherited) {
    std::size_t p = 1;
    while (p < tag.size() && !IsFormatSpace(static_cast<unsigned char>(tag[p])) && tag[p] != '>' &&
           tag[p] != '/')
        ++p;
    for (;;) {
        while (p < tag.size() && IsFormatSpace(static_cast<unsigned char>(tag[p])))
            ++p;
        const std::size_t nameStart = p;
        while (p < tag.size() && tag[p] != '=' && tag[p] != '>' && tag[p] != '/' &&
               !IsFormatSpace(static_cast<unsigned char>(tag[p])))
            ++p;
        const std::string_view name = tag.substr(nameStart, p - nameStart);
        while (p < tag.size() && IsFormatSpace(static_cast<unsigned char>(tag[p])))
            ++p;
        if (name.empty() || p >= tag.size() || tag[p] != '=')
            return inherited;
        ++p;
        while (p < tag.size() && IsFormatSpace(static_cast<unsigned char>(tag[p])))
            ++p;
        if (p >= tag.size() || (tag[p] != '"' && tag[p] != '\''))
            return inherited;
        const std::size_t close = tag.find(tag[p], p + 1);
        if (close == std::string_view::npos)
            return inherited;
        const std::string_view value = tag.substr(p + 1, close - p - 1);
        p = close + 1;
        if (name == "xml:space" && value == "preserve")
            return true;
        if (name == "xml:space" && value == "default")
            return false;
    }
}

// The bytes whose white space is data, not layout: attribute values, text that holds more than
// white space (with the white space around it up to the neighbouring markup), CDATA sections
// with the text around them, and everything inside an element with xml:space="preserve". Only
// the white space of the other bytes, between elements, may change.
std::vector<bool> XmlDataBytes(std::string_view text) {
    std::vector<bool> data(text.size(), false);
    std::vector<bool> preserve; // per open element
    auto preserving = [&] { return !preserve.empty() && preserve.back(); };
    auto mark = [&](std::size_t from, std::size_t to) {
        std::fill(data.begin() + static_cast<std::ptrdiff_t>(from),
                  data.begin() + static_cast<std::ptrdiff_t>(to), true);
    };
    std::size_t runStart = 0; // the text since the last markup
    bool runIsData = false;
    std::size_t p = 0;
    while (p < text.size()) {
        if (text[p] != '<') {
            runIsData = runIsData || !IsFormatSpace(static_cast<unsigned char>(text[p]));
            ++p;
            continue;
        }
        if (StartsWithAt(text, p, kCDataOpen)) {
            const std::size_t close = text.find(kCDataClose, p + kCDataOpen.size());
            p = close == std::string_view::npos ? text.size() : close + kCDataClose.size();
            runIsData = true;
            continue;
        }
        if (runIsData || preserving())
            mark(runStart, p);
        const bool inside = preserving();
        const std::size_t end = MarkupEnd(text, p, data);
        if (inside)
            mark(p, end);
        const std::string_view tag = text.substr(p, end - p);
        const bool element = tag.size() > 1 && tag[1] != '!' && tag[1] != '?';
        if (element && tag[1] == '/') {
            if (!preserve.empty())
                preserve.pop_back();
        } else if (element &&
                   !(tag.size() >= 2 && tag[tag.size() - 2] == '/' && tag.back() == '>')) {
            preserve.push_back(PreservesSpace(tag, inside));
        }
        p = end;
        runStart = end;
        runIsData = false;
    }
    if (runIsData || preserving())
        mark(runStart, text.size());
    return data;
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
    const std::vector<bool> data = XmlDataBytes(text);
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    ForEachRawLine(text, [&](std::string_view raw) {
        const std::size_t at = static_cast<std::size_t>(raw.data() - text.data());
        const std::size_t lineEnd = at + raw.size();
        const std::string_view left = TrimLeftSpaceView(raw);
        const std::string_view trimmed = TrimRightSpaceView(left);
        // A line whose break before it, or whose white space at either end, is data (text,
        // a value or preserved content running over lines) keeps those bytes as they are.
        const bool startsInside = at > 0 ? data[at - 1] : !raw.empty() && data[0];
        const std::size_t trailing = at + (raw.size() - left.size()) + trimmed.size();
        const bool endsInside =
            lineEnd < text.size() ? data[lineEnd] : trailing < lineEnd && data[trailing];
        // The line as the scan sees it: from its start when a value runs into it.
        const std::string_view scanned =
            formatter.openQuote != 0 ? TrimRightSpaceView(raw) : trimmed;
        const int indent = ApplyXmlBalance(formatter, ScanXmlLine(formatter, scanned));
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
