#pragma once

// Text on its way into the output pane's log. Device bytes are untrusted: they are made valid
// UTF-8, and a line too long to lay out quickly is shown cut, saying how much was left out.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Longest line the log shows whole, in bytes of UTF-8. The log control lays a line out whole
// whenever it comes into view, at about 1 ms per 1000 characters: a screen of 64 KiB lines
// holds up the window for half a second. Android's own log keeps entries to the same size.
constexpr size_t kMaxLogLineBytes = 4 << 10;

// Well-formed UTF-8 comes back unchanged; anything else is read as GBK, the program's ANSI code
// page, with bytes that are not GBK kept as the editor's lossless private-use characters.
std::string DeviceTextToUtf8(std::string_view bytes);

// Appends `text` to `out` as log lines, each ending in "\n" ("\r\n" and "\r" count as line ends
// too). A line longer than `maxBytes` is cut at a character boundary and followed by a note of
// how many bytes were left out.
void AppendLogLines(std::string* out, std::string_view text, size_t maxBytes = kMaxLogLineBytes);

// "…(此行过长，省略 N 字节)"
std::string CutLineNote(size_t omittedBytes);
// The log's first line once older lines were dropped: "(日志过长，已丢弃较早的 N 行)"
std::string DroppedLinesNote(uint64_t droppedLines);
