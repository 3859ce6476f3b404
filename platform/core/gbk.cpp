#include "platform/core/gbk.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <stdexcept>

namespace {

constexpr char32_t kRawBytePlane = 0xF700;   // U+F700..U+F7FF carry undecodable bytes
constexpr size_t kMaxStep = size_t(1) << 20; // output bytes converted per iconv call

// One converter per direction and thread; iconv_open is far too slow to call per string.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv cannot convert between GBK and UTF-8");
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much as it can; returns false at the first unconvertible or incomplete
    // sequence, with *in_pos left at its start.
    bool Run(std::string_view in, size_t* in_pos, std::string* out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data()) + *in_pos;
        size_t src_left = in.size() - *in_pos;
        bool ok = true;
        while (src_left > 0) {
            // Convert straight into the output: glibc's multi-step converters are several
            // times slower when fed small output buffers.
            size_t used = out->size();
            size_t room = std::min(src_left * 2 + 16, kMaxStep);
            out->resize(used + room);
            char* dst = out->data() + used;
            size_t dst_left = room;
            size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
            out->resize(used + room - dst_left);
            if (r == static_cast<size_t>(-1) && errno != E2BIG) {
                ok = false;
                break;
            }
        }
        *in_pos = static_cast<size_t>(src - in.data());
        return ok;
    }

private:
    iconv_t cd_;
};

Converter& FromGbk() {
    thread_local Converter c("UTF-8", "CP936");
    return c;
}

Converter& ToGbk() {
    thread_local Converter c("CP936", "UTF-8");
    return c;
}

void AppendUtf8(char32_t cp, std::string* out) {
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Length of the well-formed UTF-8 sequence at text[pos], decoded into *cp; 0 when malformed.
size_t DecodeUtf8(std::string_view text, size_t pos, char32_t* cp) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t b0 = byte(pos);
    size_t len;
    char32_t value;
    if (b0 < 0x80) {
        *cp = b0;
        return 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        value = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        value = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        value = b0 & 0x07;
    } else {
        return 0;
    }
    if (pos + len > text.size())
        return 0;
    for (size_t i = 1; i < len; ++i) {
        uint8_t b = byte(pos + i);
        if ((b & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (b & 0x3F);
    }
    bool overlong = (len == 3 && value < 0x800) || (len == 4 && value < 0x10000);
    bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    if (overlong || surrogate || value > 0x10FFFF)
        return 0;
    *cp = value;
    return len;
}

// Skips one unconvertible character of the input: a GBK lead byte with its trail, or one UTF-8
// sequence (one byte when malformed). Returns the number of bytes skipped.
size_t SkipGbkChar(std::string_view gbk, size_t pos) {
    uint8_t b = static_cast<uint8_t>(gbk[pos]);
    if (b >= 0x81 && b <= 0xFE && pos + 1 < gbk.size()) {
        uint8_t t = static_cast<uint8_t>(gbk[pos + 1]);
        if (t >= 0x40 && t <= 0xFE && t != 0x7F)
            return 2;
    }
    return 1;
}

size_t SkipUtf8Char(std::string_view utf8, size_t pos) {
    char32_t cp;
    size_t len = DecodeUtf8(utf8, pos, &cp);
    return len ? len : 1;
}

} // namespace

std::string GbkToUtf8(std::string_view gbk) {
    std::string out;
    out.reserve(gbk.size() + gbk.size() / 2);
    size_t pos = 0;
    while (!FromGbk().Run(gbk, &pos, &out)) {
        out.push_back('?');
        pos += SkipGbkChar(gbk, pos);
    }
    return out;
}

std::string Utf8ToGbk(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (!ToGbk().Run(utf8, &pos, &out)) {
        out.push_back('?');
        pos += SkipUtf8Char(utf8, pos);
    }
    return out;
}

bool Utf8ToGbkStrict(std::string_view utf8, std::string* out) {
    out->clear();
    size_t pos = 0;
    return ToGbk().Run(utf8, &pos, out);
}

std::string GbkToUtf8Lossless(std::string_view gbk) {
    std::string out;
    out.reserve(gbk.size() + gbk.size() / 2);
    size_t pos = 0;
    while (!FromGbk().Run(gbk, &pos, &out)) {
        AppendUtf8(kRawBytePlane + static_cast<uint8_t>(gbk[pos]), &out);
        ++pos;
    }
    return out;
}

std::string Utf8ToGbkLossless(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (!ToGbk().Run(utf8, &pos, &out)) {
        char32_t cp;
        size_t len = DecodeUtf8(utf8, pos, &cp);
        if (len && cp >= kRawBytePlane && cp <= kRawBytePlane + 0xFF) {
            out.push_back(static_cast<char>(cp - kRawBytePlane));
        } else {
            out.push_back('?');
        }
        pos += len ? len : 1;
    }
    return out;
}

bool IsValidUtf8(std::string_view text) {
    char32_t cp;
    for (size_t pos = 0; pos < text.size();) {
        // Runs of ASCII, the bulk of most text, eight bytes at a time.
        uint64_t word;
        while (pos + sizeof word <= text.size()) {
            std::memcpy(&word, text.data() + pos, sizeof word);
            if (word & 0x8080808080808080ull)
                break;
            pos += sizeof word;
        }
        if (pos >= text.size())
            break;
        size_t len = DecodeUtf8(text, pos, &cp);
        if (!len)
            return false;
        pos += len;
    }
    return true;
}

std::string RepairUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char32_t cp;
    for (size_t pos = 0; pos < text.size();) {
        size_t len = DecodeUtf8(text, pos, &cp);
        if (len) {
            out.append(text, pos, len);
            pos += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++pos;
        }
    }
    return out;
}
