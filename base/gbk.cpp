#include "base/gbk.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr char32_t kRawBytePlane = 0xF700;   // U+F700..U+F7FF carry undecodable bytes
constexpr size_t kMaxStep = size_t(1) << 20; // output bytes converted per iconv call
constexpr size_t kFirstStep = 256;

// One converter per direction and thread; iconv_open is far too slow to call per string.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv cannot convert between GBK and UTF-8");
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much as it can; returns false at the first unconvertible or incomplete
    // sequence, with *in_pos left at its start.
    bool Run(std::string_view in, size_t* in_pos, std::string* out) {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data()) + *in_pos;
        size_t src_left = in.size() - *in_pos;
        bool ok = true;
        // The first step is small and each one doubles: a text that stops at every few bytes
        // (a binary file) must not pay for room it never uses at each stop.
        size_t step = kFirstStep;
        while (src_left > 0) {
            // Convert straight into the output: glibc's multi-step converters are several
            // times slower when fed small output buffers.
            size_t used = out->size();
            size_t room = std::min(src_left * 2 + 16, step);
            step = std::min(step * 2, kMaxStep);
            out->resize(used + room);
            char* dst = out->data() + used;
            size_t dst_left = room;
            size_t r = iconv(m_cd, &src, &src_left, &dst, &dst_left);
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
    iconv_t m_cd;
};

Converter& FromGbk() {
    thread_local Converter c("UTF-8", "CP936");
    return c;
}

Converter& ToGbk() {
    thread_local Converter c("CP936", "UTF-8");
    return c;
}

char* PutUtf8(char32_t cp, char* p) {
    if (cp < 0x80) {
        *p++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *p++ = static_cast<char>(0xC0 | (cp >> 6));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (cp >> 12));
        *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | (cp >> 18));
        *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return p;
}

void AppendUtf8(char32_t cp, std::string* out) {
    char bytes[4];
    out->append(bytes, static_cast<size_t>(PutUtf8(cp, bytes) - bytes));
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

namespace {

// The code page as tables, made once from iconv itself, so that they agree with it character
// for character. The lossless conversions stop at every byte GBK cannot read, and iconv pays a
// restart at each stop: a binary file took seconds. With the tables a character is a look-up.
struct GbkTables {
    static constexpr int kTrails = 0xFF - 0x40; // trail bytes 0x40..0xFE
    std::vector<char32_t> pairs;                // by (lead - 0x81) * kTrails + trail - 0x40
    char32_t single[256] = {};                  // bytes from 0x80 read alone
    // By code point of the basic plane (GBK has nothing beyond it); 0: ask iconv. A value
    // below 0x100 is one byte, else lead and trail.
    std::vector<uint16_t> encode = std::vector<uint16_t>(0x10000, 0);

    char32_t Pair(uint8_t lead, uint8_t trail) const {
        return pairs[static_cast<size_t>((lead - 0x81) * kTrails + (trail - 0x40))];
    }
};

// The code point iconv reads from the bytes when they are exactly one character, else 0.
char32_t ReadOne(std::string_view bytes) {
    std::string out;
    size_t pos = 0;
    char32_t cp = 0;
    if (!FromGbk().Run(bytes, &pos, &out) || out.empty() || DecodeUtf8(out, 0, &cp) != out.size())
        return 0;
    return cp;
}

void LearnEncoding(GbkTables* tables, char32_t cp) {
    if (cp < 0x80 || cp > 0xFFFF || tables->encode[cp])
        return;
    std::string utf8;
    AppendUtf8(cp, &utf8);
    std::string gbk;
    size_t pos = 0;
    if (!ToGbk().Run(utf8, &pos, &gbk))
        return;
    if (gbk.size() == 1)
        tables->encode[cp] = static_cast<uint8_t>(gbk[0]);
    else if (gbk.size() == 2)
        tables->encode[cp] =
            static_cast<uint16_t>(static_cast<uint8_t>(gbk[0]) << 8 | static_cast<uint8_t>(gbk[1]));
}

GbkTables MakeTables() {
    GbkTables tables;
    tables.pairs.assign(static_cast<size_t>(0xFE - 0x81 + 1) * GbkTables::kTrails, 0);
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            const char32_t cp = ReadOne(std::string_view(bytes, 2));
            tables.pairs[static_cast<size_t>((lead - 0x81) * GbkTables::kTrails + trail - 0x40)] =
                cp;
            if (cp)
                LearnEncoding(&tables, cp);
        }
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const char one = static_cast<char>(byte);
        tables.single[byte] = ReadOne(std::string_view(&one, 1));
        if (tables.single[byte])
            LearnEncoding(&tables, tables.single[byte]);
    }
    return tables;
}

const GbkTables& Tables() {
    static const GbkTables tables = MakeTables();
    return tables;
}

} // namespace

void PrepareGbkTables() {
    Tables();
}

namespace {

// The lossless conversions write through a pointer into a block on the stack and append it to
// the result a block at a time: appending character by character was most of the cost of
// saving a binary file. A character takes at most kCharRoom bytes of the block.
constexpr size_t kBlock = 16384;
constexpr size_t kCharRoom = 4;

// Copies the ASCII run at in[*pos], eight bytes at a time where it can, while the block has room;
// returns the new end of the block.
char* CopyAsciiRun(const char* in, size_t size, size_t* pos, char* p, const char* blockEnd) {
    uint64_t word;
    while (*pos + sizeof word <= size && p + sizeof word <= blockEnd) {
        std::memcpy(&word, in + *pos, sizeof word);
        if (word & 0x8080808080808080ull)
            break;
        std::memcpy(p, &word, sizeof word);
        p += sizeof word;
        *pos += sizeof word;
    }
    while (*pos < size && p < blockEnd && static_cast<uint8_t>(in[*pos]) < 0x80)
        *p++ = in[(*pos)++];
    return p;
}

// A stand-in of an undecodable byte (U+F700..U+F7FF: EF 9C..9F 80..BF) at text[pos]: the byte,
// or -1. Binary files are mostly these, so they skip the general decoder.
int StandInByte(std::string_view text, size_t pos) {
    if (pos + 3 > text.size() || static_cast<uint8_t>(text[pos]) != 0xEF)
        return -1;
    const uint8_t b1 = static_cast<uint8_t>(text[pos + 1]);
    const uint8_t b2 = static_cast<uint8_t>(text[pos + 2]);
    if (b1 < 0x9C || b1 > 0x9F || (b2 & 0xC0) != 0x80)
        return -1;
    return ((b1 & 0x03) << 6) | (b2 & 0x3F);
}

// DecodeUtf8 with the three-byte form, which every GBK character takes, decoded in line.
inline size_t DecodeThreeOrAny(std::string_view text, size_t pos, char32_t* cp) {
    if (pos + 3 <= text.size()) {
        const uint8_t b0 = static_cast<uint8_t>(text[pos]);
        const uint8_t b1 = static_cast<uint8_t>(text[pos + 1]);
        const uint8_t b2 = static_cast<uint8_t>(text[pos + 2]);
        const char32_t value = (b0 & 0x0Fu) << 12 | (b1 & 0x3Fu) << 6 | (b2 & 0x3Fu);
        if ((b0 & 0xF0) == 0xE0 && ((b1 & 0xC0) | (b2 & 0xC0) >> 2) == 0xA0 && value >= 0x800 &&
            (value < 0xD800 || value > 0xDFFF)) {
            *cp = value;
            return 3;
        }
    }
    return DecodeUtf8(text, pos, cp);
}

} // namespace

std::string GbkToUtf8Lossless(std::string_view gbk) {
    const GbkTables& tables = Tables();
    std::string out;
    out.reserve(gbk.size() + gbk.size() / 2);
    char block[kBlock + kCharRoom];
    char* const blockEnd = block + kBlock;
    char* p = block;
    for (size_t pos = 0; pos < gbk.size();) {
        if (p >= blockEnd) {
            out.append(block, static_cast<size_t>(p - block));
            p = block;
        }
        const uint8_t b = static_cast<uint8_t>(gbk[pos]);
        if (b < 0x80) {
            p = CopyAsciiRun(gbk.data(), gbk.size(), &pos, p, blockEnd);
            continue;
        }
        if (b >= 0x81 && b <= 0xFE && pos + 1 < gbk.size()) {
            const uint8_t trail = static_cast<uint8_t>(gbk[pos + 1]);
            const char32_t cp = trail >= 0x40 && trail <= 0xFE ? tables.Pair(b, trail) : 0;
            if (cp) {
                p = PutUtf8(cp, p);
                pos += 2;
                continue;
            }
        }
        // A byte that starts no character it can read is kept as its stand-in.
        p = PutUtf8(tables.single[b] ? tables.single[b] : kRawBytePlane + b, p);
        ++pos;
    }
    out.append(block, static_cast<size_t>(p - block));
    return out;
}

std::string Utf8ToGbkLossless(std::string_view utf8) {
    const GbkTables& tables = Tables();
    std::string out;
    out.reserve(utf8.size());
    char block[kBlock + kCharRoom];
    char* const blockEnd = block + kBlock;
    char* p = block;
    for (size_t pos = 0; pos < utf8.size();) {
        if (p >= blockEnd) {
            out.append(block, static_cast<size_t>(p - block));
            p = block;
        }
        const uint8_t b = static_cast<uint8_t>(utf8[pos]);
        if (b < 0x80) {
            p = CopyAsciiRun(utf8.data(), utf8.size(), &pos, p, blockEnd);
            continue;
        }
        if (const int raw = StandInByte(utf8, pos); raw >= 0) {
            *p++ = static_cast<char>(raw);
            pos += 3;
            continue;
        }
        char32_t cp = 0;
        const size_t len = DecodeThreeOrAny(utf8, pos, &cp);
        if (!len) {
            *p++ = '?';
            ++pos;
            continue;
        }
        if (const uint16_t known = cp <= 0xFFFF ? tables.encode[cp] : 0) {
            if (known >= 0x100)
                *p++ = static_cast<char>(known >> 8);
            *p++ = static_cast<char>(known & 0xFF);
        } else {
            // Not in the tables: iconv decides (it writes what it can, "?" otherwise).
            out.append(block, static_cast<size_t>(p - block));
            p = block;
            size_t at = 0;
            if (!ToGbk().Run(utf8.substr(pos, len), &at, &out))
                out.push_back('?');
        }
        pos += len;
    }
    out.append(block, static_cast<size_t>(p - block));
    return out;
}

std::string_view FirstCharWithoutGbk(std::string_view utf8) {
    const GbkTables& tables = Tables();
    for (size_t pos = 0; pos < utf8.size();) {
        if (static_cast<uint8_t>(utf8[pos]) < 0x80 || StandInByte(utf8, pos) >= 0) {
            pos += static_cast<uint8_t>(utf8[pos]) < 0x80 ? 1 : 3;
            continue;
        }
        char32_t cp = 0;
        const size_t len = DecodeThreeOrAny(utf8, pos, &cp);
        if (!len) { // malformed: no character to name
            ++pos;
            continue;
        }
        if (!(cp <= 0xFFFF && tables.encode[cp])) {
            std::string gbk;
            size_t at = 0;
            if (!ToGbk().Run(utf8.substr(pos, len), &at, &gbk))
                return utf8.substr(pos, len);
        }
        pos += len;
    }
    return {};
}

bool IsValidUtf8(std::string_view text) {
    return FirstBadUtf8Byte(text) == std::string_view::npos;
}

size_t FirstBadUtf8Byte(std::string_view text) {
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
            return pos;
        pos += len;
    }
    return std::string_view::npos;
}

size_t FirstBadGbkByte(std::string_view text) {
    const GbkTables& tables = Tables();
    for (size_t pos = 0; pos < text.size();) {
        const uint8_t b = static_cast<uint8_t>(text[pos]);
        if (b < 0x80) {
            ++pos;
            continue;
        }
        if (b >= 0x81 && b <= 0xFE && pos + 1 < text.size()) {
            const uint8_t trail = static_cast<uint8_t>(text[pos + 1]);
            if (trail >= 0x40 && trail <= 0xFE && tables.Pair(b, trail)) {
                pos += 2;
                continue;
            }
        }
        if (!tables.single[b])
            return pos;
        ++pos;
    }
    return std::string_view::npos;
}

namespace {

// Whether the bytes are well-formed GBK: single bytes below 0x80 and lead 0x81..0xFE followed by
// a trail 0x40..0xFE other than 0x7F.
bool IsGbkShaped(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80)
            continue;
        if (c == 0x80 || c == 0xFF || i + 1 >= s.size())
            return false;
        unsigned char t = static_cast<unsigned char>(s[++i]);
        if (t < 0x40 || t == 0x7F || t == 0xFF)
            return false;
    }
    return true;
}

} // namespace

bool LooksLikeUtf8(std::string_view s) {
    bool wide = false, narrow = false;
    char32_t cp;
    for (size_t i = 0; i < s.size();) {
        size_t n = DecodeUtf8(s, i, &cp);
        if (n == 0)
            return false;
        wide |= n >= 3;
        narrow |= n == 2;
        i += n;
    }
    return (wide && !narrow) || !IsGbkShaped(s);
}

std::string StoredTextToUtf8(std::string_view stored) {
    return LooksLikeUtf8(stored) ? std::string(stored) : GbkToUtf8(stored);
}

std::string Utf8ToStoredText(const std::string& utf8) {
    std::string gbk;
    if (Utf8ToGbkStrict(utf8, &gbk) && StoredTextToUtf8(gbk) == utf8)
        return gbk;
    return utf8;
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
