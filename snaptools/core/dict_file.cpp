#include "snaptools/core/dict_file.h"

#include <sys/stat.h>

#include "base/file_util.h"
#include "base/gbk.h"
#include "base/text_util.h"

namespace {

bool IsBlankByte(char c) {
    return c == ' ' || c == '\r' || c == '\n';
}

DictLoadResult Failure(DictLoadStatus status, int line, GlyphDict* dict) {
    dict->clear();
    return DictLoadResult{status, line};
}

} // namespace

namespace {

bool IsAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// The next line of text from pos (LF, CR LF or a lone CR ends it); pos moves past its end.
std::string_view NextLine(std::string_view text, size_t* pos) {
    size_t end = *pos;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r')
        ++end;
    std::string_view line = text.substr(*pos, end - *pos);
    *pos = end;
    if (end < text.size())
        *pos += (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
    return line;
}

// Size and NUL checks run on the bytes as stored.
DictLoadResult CheckRawLines(std::string_view bytes) {
    int lineNumber = 0;
    for (size_t pos = 0; pos < bytes.size();) {
        std::string_view line = NextLine(bytes, &pos);
        ++lineNumber;
        if (line.size() > kMaxDictLineBytes)
            return DictLoadResult{DictLoadStatus::kLineTooLong, lineNumber};
        if (line.find('\0') != std::string_view::npos)
            return DictLoadResult{DictLoadStatus::kBadLine, lineNumber};
    }
    return DictLoadResult{};
}

} // namespace

DictLoadResult ParseDictBytes(std::string_view bytes, GlyphDict* dict) {
    dict->clear();
    if (bytes.size() > kMaxDictFileBytes)
        return Failure(DictLoadStatus::kTooLarge, 0, dict);
    DictLoadResult raw = CheckRawLines(bytes);
    if (!raw.ok())
        return Failure(raw.status, raw.line, dict);
    // Line ends, blanks and "$" are ASCII and no GBK trail byte, so converting the whole file at
    // once cuts it at the same places as converting line by line.
    std::string converted;
    if (!IsAscii(bytes))
        converted = GbkToUtf8Lossless(bytes);
    std::string_view text = converted.empty() ? bytes : std::string_view(converted);
    int lineNumber = 0;
    GlyphCode code;
    std::string glyphText;
    for (size_t pos = 0; pos < text.size();) {
        std::string_view line = NextLine(text, &pos);
        ++lineNumber;
        while (!line.empty() && IsBlankByte(line.front()))
            line.remove_prefix(1);
        while (!line.empty() && IsBlankByte(line.back()))
            line.remove_suffix(1);
        if (line.empty())
            continue;
        if (!ParseDictLine(std::string(line), &code, &glyphText))
            return Failure(DictLoadStatus::kBadLine, lineNumber, dict);
        (*dict)[code] = glyphText;
    }
    return DictLoadResult{};
}

DictLoadResult LoadDictFile(const std::string& path, GlyphDict* dict) {
    dict->clear();
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return DictLoadResult{DictLoadStatus::kMissing, 0};
    if (!S_ISREG(info.st_mode))
        return DictLoadResult{DictLoadStatus::kReadError, 0};
    if (static_cast<unsigned long long>(info.st_size) > kMaxDictFileBytes)
        return DictLoadResult{DictLoadStatus::kTooLarge, 0};
    if (info.st_size == 0)
        return DictLoadResult{};
    std::string bytes;
    if (!ReadWholeFile(path, &bytes))
        return DictLoadResult{DictLoadStatus::kReadError, 0};
    return ParseDictBytes(bytes, dict);
}

namespace {

// True when the line reads back as exactly this code and text.
bool IsFaithfulLine(const DictLine& line, const GlyphCode& code, const std::string& text) {
    if (line.empty() || IsBlankByte(line.front()) || IsBlankByte(line.back()))
        return false;
    for (char c : line) {
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    }
    GlyphCode parsedCode;
    std::string parsedText;
    return ParseDictLine(line, &parsedCode, &parsedText) && parsedCode == code &&
           parsedText == text;
}

} // namespace

bool FormatDictBytes(const GlyphDict& dict, std::string* out) {
    out->clear();
    std::string utf8;
    for (const auto& [code, text] : dict) {
        DictLine line = MakeDictLine(code, text);
        if (!IsFaithfulLine(line, code, text))
            return false;
        utf8 += line;
        utf8 += "\r\n";
    }
    if (IsAscii(utf8)) {
        *out = std::move(utf8);
        return true;
    }
    *out = Utf8ToGbkLossless(utf8);
    // Characters GBK cannot hold would come back as "?".
    return GbkToUtf8Lossless(*out) == utf8;
}

bool SaveDictFile(const std::string& path, const GlyphDict& dict) {
    std::string bytes;
    return FormatDictBytes(dict, &bytes) && WriteWholeFile(path, bytes);
}

GlyphTextCheck CheckGlyphText(const std::string& utf8) {
    if (utf8.find_first_of(".$") != std::string::npos)
        return GlyphTextCheck::kForbiddenChar;
    std::string gbk;
    if (!Utf8ToGbkStrict(utf8, &gbk) || gbk.empty() || gbk.size() > kMaxGlyphTextBytes)
        return GlyphTextCheck::kBadText;
    for (unsigned char c : utf8) {
        if (c < 0x20 || c == 0x7F)
            return GlyphTextCheck::kBadText;
    }
    return GlyphTextCheck::kOk;
}
