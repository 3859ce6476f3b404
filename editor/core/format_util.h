#pragma once

// Helpers shared by the Lua and XML re-indenters: byte classes, trimming, indentation and the
// cutting of a text into lines.
//
// Both formatters work on bytes of UTF-8 text. Every byte of a multi-byte character is 0x80 or
// above, so non-ASCII characters join words and can never be mistaken for quotes, brackets or
// backslashes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "editor/core/line_breaks.h"

// More indentation than this is not written: a pathological input (a megabyte of nothing but
// block openers) would otherwise grow quadratically. The block depth itself is still counted.
constexpr int kMaxFormatIndent = 100;

// Tab, line feed, vertical tab, form feed, carriage return and space.
inline bool IsFormatSpace(unsigned char c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

// ASCII letters and digits, "_" and every byte of a non-ASCII character.
inline bool IsFormatWordByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c >= 0x80;
}

// True when the line holds `what` at position p.
inline bool StartsWithAt(std::string_view line, std::size_t p, std::string_view what) {
    return line.size() - p >= what.size() && line.compare(p, what.size(), what) == 0;
}

// While a comment runs on (pendingClosers holds its closer), moves p past the closer when it
// stands at p, dropping it, or else one byte on; false, with p left alone, when no comment runs.
inline bool SkipInsideComment(std::vector<std::string>& pendingClosers, std::string_view line,
                              std::size_t& p) {
    if (pendingClosers.empty())
        return false;
    const std::string& closer = pendingClosers.back();
    if (StartsWithAt(line, p, closer)) {
        p += closer.size();
        pendingClosers.pop_back();
    } else {
        ++p;
    }
    return true;
}

// The text from its first non-space byte on; empty when it has none.
std::string TrimLeftSpace(std::string_view text);
// The text up to and including its last non-space byte; empty when it has none.
std::string TrimRightSpace(std::string_view text);
// n tabs; empty for n of 0 or less.
std::string MakeIndent(int n);

std::string_view TrimLeftSpaceView(std::string_view text);
std::string_view TrimRightSpaceView(std::string_view text);
// Appends n tabs, at most kMaxFormatIndent.
void AppendIndent(std::string& out, int n);

// Calls line(raw) for every line of the text, in order, without its line break; breakAt(text, p)
// gives the length of the break at p, a line feed or carriage return. Nothing follows the final
// line break; a text without one still yields its last line. The view handed over lives until
// the call returns.
template <typename BreakFn, typename LineFn>
void ForEachLineBrokenBy(std::string_view text, BreakFn breakAt, LineFn&& line) {
    std::size_t start = 0;
    const std::size_t size = text.size();
    while (start < size) {
        std::size_t end = start;
        while (end < size && text[end] != '\n' && text[end] != '\r')
            ++end;
        line(text.substr(start, end - start));
        start = end + (end < size ? breakAt(text, end) : 1);
    }
}

// A line ends at a line feed, a carriage return and line feed pair, or a lone carriage return,
// as XML reads line ends (a line feed and carriage return are two).
template <typename LineFn> void ForEachRawLine(std::string_view text, LineFn&& line) {
    ForEachLineBrokenBy(
        text,
        [](std::string_view t, std::size_t p) -> std::size_t {
            return t[p] == '\r' && p + 1 < t.size() && t[p + 1] == '\n' ? 2 : 1;
        },
        line);
}

// Lines broken as Lua's lexer breaks them (editor/core/line_breaks.h): a line feed and a
// carriage return next to each other, in either order, are one break. What a Lua literal holds
// over a line end therefore keeps its length when the line ends are rewritten.
template <typename LineFn> void ForEachLuaLine(std::string_view text, LineFn&& line) {
    ForEachLineBrokenBy(text, LuaLineBreakAt, line);
}

// ForEachRawLine with both ends of each line trimmed.
template <typename LineFn> void ForEachFormatLine(std::string_view text, LineFn&& line) {
    ForEachRawLine(
        text, [&line](std::string_view raw) { line(TrimLeftSpaceView(TrimRightSpaceView(raw))); });
}

// Re-indents a whole text from block level 0: appendLine(formatter, line, out) adds each trimmed
// line, and every line ends with a line feed.
template <typename Formatter, typename AppendLineFn>
std::string FormatAllLines(Formatter& formatter, std::string_view text, AppendLineFn appendLine) {
    formatter.level = 0;
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    ForEachFormatLine(text, [&](std::string_view line) {
        appendLine(formatter, line, out);
        out.push_back('\n');
    });
    return out;
}
