#include "services/log_text.h"

#include "base/gbk.h"

namespace {

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The longest prefix of a valid UTF-8 `line` that is at most `maxBytes` long and does not split
// a character.
size_t CutPoint(std::string_view line, size_t maxBytes) {
    size_t cut = maxBytes;
    while (cut > 0 && IsContinuationByte(line[cut]))
        --cut;
    return cut;
}

void AppendLine(std::string* out, std::string_view line, size_t maxBytes) {
    if (line.size() <= maxBytes) {
        out->append(line);
    } else {
        size_t cut = CutPoint(line, maxBytes);
        out->append(line.substr(0, cut));
        out->append(CutLineNote(line.size() - cut));
    }
    out->push_back('\n');
}

// The first "\r" or "\n" at or after `from`, or npos. A plain loop: find_first_of looks each
// byte up in the set with a call of its own.
size_t FindLineEnd(std::string_view text, size_t from) {
    for (size_t i = from; i < text.size(); ++i)
        if (text[i] == '\n' || text[i] == '\r')
            return i;
    return std::string_view::npos;
}

} // namespace

std::string DeviceTextToUtf8(std::string_view bytes) {
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    return GbkToUtf8Lossless(bytes);
}

void AppendLogLines(std::string* out, std::string_view text, size_t maxBytes) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = FindLineEnd(text, start);
        if (end == std::string_view::npos) {
            AppendLine(out, text.substr(start), maxBytes);
            return;
        }
        AppendLine(out, text.substr(start, end - start), maxBytes);
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    if (text.empty())
        out->push_back('\n');
}

std::string CutLineNote(size_t omittedBytes) {
    return "…(此行过长，省略 " + std::to_string(omittedBytes) + " 字节)";
}

std::string DroppedLinesNote(uint64_t droppedLines) {
    return "(日志过长，已丢弃较早的 " + std::to_string(droppedLines) + " 行)";
}
