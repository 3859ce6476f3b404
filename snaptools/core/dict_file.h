#pragma once

// The dictionary file ("dict.txt"): one dictionary line per glyph, in the byte order of the
// codes, each ended by CR LF, texts in GBK on disk. In memory the dictionary maps each code to
// its text (UTF-8; "" for a glyph without text).

#include <map>
#include <string>
#include <string_view>

#include "snaptools/core/dict_line.h"

using GlyphDict = std::map<GlyphCode, std::string>;

constexpr const char* kDefaultDictFileName = "dict.txt";

// Files and lines beyond these sizes are refused instead of being read.
constexpr size_t kMaxDictFileBytes = size_t{64} << 20;
constexpr size_t kMaxDictLineBytes = size_t{1} << 20;

enum class DictLoadStatus {
    kOk,
    kMissing,     // no such file: an empty dictionary
    kReadError,   // the file exists but could not be read
    kTooLarge,    // the file is larger than kMaxDictFileBytes
    kLineTooLong, // at line: longer than kMaxDictLineBytes
    kBadLine,     // at line: not a dictionary line (or one holding a NUL byte)
};

struct DictLoadResult {
    DictLoadStatus status = DictLoadStatus::kOk;
    int line = 0; // 1-based number of the offending line
    bool ok() const { return status == DictLoadStatus::kOk || status == DictLoadStatus::kMissing; }
};

// Reads a dictionary from the file's bytes. Lines end at LF, CR LF or a lone CR (the last line
// needs no end); each is trimmed of spaces, CR and LF; blank lines are skipped. A later line with
// the same code replaces the text of an earlier one. Any other failure leaves dict empty, so a
// damaged file never loads half.
DictLoadResult ParseDictBytes(std::string_view bytes, GlyphDict* dict);
DictLoadResult LoadDictFile(const std::string& path, GlyphDict* dict);

// The file's bytes for a dictionary. False (out unspecified) when an entry cannot be written as a
// line that reads back as itself: a code that is no valid code, a text holding "$", CR, LF, NUL or
// a character GBK cannot hold, or a text that starts with a blank (reading trims the line).
bool FormatDictBytes(const GlyphDict& dict, std::string* out);
// Writes through a temporary file renamed over the old one, so a failed write keeps the old file.
bool SaveDictFile(const std::string& path, const GlyphDict& dict);

// The text the editor may give a glyph (UTF-8).
enum class GlyphTextCheck {
    kOk,
    kForbiddenChar, // holds "." or "$"
    kBadText,       // empty, over kMaxGlyphTextBytes in GBK, not all GBK, or a control character
};
constexpr size_t kMaxGlyphTextBytes = 19;
GlyphTextCheck CheckGlyphText(const std::string& utf8);
