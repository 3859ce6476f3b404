#pragma once

// The encoding of a script or layout file, decided in this one place for the editor and the
// packer alike. Files are GBK unless they say otherwise: a UTF-8 byte-order mark, or bytes that
// are well-formed UTF-8 and hold at least one non-ASCII character, make a UTF-8 file (written by
// another editor, or added from elsewhere). Pure ASCII reads the same either way and stays GBK.

#include <cstddef>
#include <string>
#include <string_view>

enum class ScriptEncoding {
    kGbk,
    kUtf8,    // without a byte-order mark
    kUtf8Bom, // with a byte-order mark, which is not part of the text
};

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Checks UTF-8 fed in pieces of any size (a character may straddle two pieces): no overlong
// forms, no surrogates, nothing above U+10FFFF, no character cut off at the end.
class Utf8Scan {
public:
    void Feed(std::string_view bytes);
    // True when everything fed so far is well-formed and ends on a character boundary.
    bool Valid() const { return m_valid && m_pending == 0; }
    bool SawNonAscii() const { return m_nonAscii; }
    // True once a byte broke the form; nothing fed later can mend it.
    bool Failed() const { return !m_valid; }

private:
    bool m_valid = true;
    bool m_nonAscii = false;
    int m_pending = 0;                         // continuation bytes still expected
    unsigned char m_low = 0x80, m_high = 0xBF; // range of the next continuation byte
};

// The decision for a whole file's bytes.
ScriptEncoding DetectScriptEncoding(std::string_view bytes);
// The decision from a first piece (for the mark) and a scan of every byte.
ScriptEncoding DecideScriptEncoding(std::string_view head, const Utf8Scan& scan);

// The encoding to save text in whose file was read in `loaded`: GBK stays GBK while GBK holds
// every character; else the text goes out as UTF-8 (which reads back as UTF-8, since such a
// character is not ASCII) and *unheld gets the first character GBK has no form for.
ScriptEncoding EncodingToSave(std::string_view utf8, ScriptEncoding loaded, std::string* unheld);

// A file's text as UTF-8: GBK converted (a byte GBK cannot read becomes "?"), UTF-8 kept byte
// for byte without its byte-order mark. For showing and searching; what is compiled or packed
// goes through ScriptTextAsUtf8Checked.
std::string ScriptTextAsUtf8(std::string_view bytes);

// Where a file that is neither UTF-8 nor GBK stops being either: the line (as Lua counts lines)
// and the value of the first byte that the reading going furthest cannot take.
struct EncodingFault {
    int line = 0;
    unsigned char byte = 0;
};

// The text the device runs, as UTF-8: ScriptTextAsUtf8's, but only when the encoding is certain.
// Bytes that are neither well-formed UTF-8 nor GBK (Latin-1, say), or a file marked UTF-8 whose
// bytes are not, are refused rather than guessed at: false with *fault, *utf8 untouched.
bool ScriptTextAsUtf8Checked(std::string_view bytes, std::string* utf8, EncodingFault* fault);

// "既不是UTF-8也不是GBK编码(第3行有无法识别的字节0xE9),请存为GBK或UTF-8".
std::string DescribeEncodingFault(const EncodingFault& fault);
