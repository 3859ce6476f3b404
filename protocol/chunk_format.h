#pragma once

// Lua 5.3 binary chunks: checking one as a reader with the header's size_t width would, and
// rewriting it with another width. 64-bit Lua dumps 8-byte size_t fields, the 32-bit agent on the
// device reads 4-byte ones; only the header's size_t byte and the lengths of long strings differ
// between the two forms.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace chunk_format {

constexpr char kSignature[] = "\x1bLua";
constexpr unsigned char kVersion = 0x53;
constexpr unsigned char kFormat = 0;
constexpr char kLuacData[] = "\x19\x93\r\n\x1a\n";
constexpr std::size_t kSizeTOffset = 13;
constexpr std::size_t kHeaderSize = 33; // through the test number
constexpr int kMaxNesting = 250;        // deeper than the compiler lets functions nest

// Constant tags as the dumper writes them.
constexpr unsigned char kNil = 0, kBoolean = 1, kFloat = 3, kInteger = 19, kShortString = 4,
                        kLongString = 20;

// Walks a chunk field by field; with an output it copies every field, writing string lengths
// with the output's size_t width.
class Walker {
public:
    Walker(std::string_view in, std::string* out, int outWidth)
        : m_in(in), m_out(out), m_outWidth(outWidth) {}

    bool Run() {
        if (!Header())
            return false;
        if (!Copy(1)) // upvalue count of the main closure
            return Fail("truncated chunk");
        if (!Function(0))
            return false;
        if (m_pos != m_in.size())
            return Fail("bytes after the main function");
        return true;
    }

    const std::string& error() const { return m_error; }

private:
    bool Fail(const char* message) {
        if (m_error.empty())
            m_error = message;
        return false;
    }

    bool Has(std::size_t n) const { return m_in.size() - m_pos >= n; }

    bool Copy(std::size_t n) {
        if (!Has(n))
            return false;
        if (m_out)
            m_out->append(m_in.data() + m_pos, n);
        m_pos += n;
        return true;
    }

    bool Byte(unsigned char* value) {
        if (!Has(1))
            return Fail("truncated chunk");
        *value = static_cast<unsigned char>(m_in[m_pos]);
        return Copy(1);
    }

    // A 4-byte count; negative counts and counts that cannot fit in what is left are refused.
    bool Count(std::size_t unit, std::size_t* count) {
        if (!Has(4))
            return Fail("truncated chunk");
        std::uint32_t raw = 0;
        for (int i = 3; i >= 0; --i)
            raw = raw << 8 | static_cast<unsigned char>(m_in[m_pos + i]);
        if (raw > 0x7FFFFFFFu)
            return Fail("negative count");
        Copy(4);
        if (unit != 0 && raw > (m_in.size() - m_pos) / unit)
            return Fail("count beyond the end of the chunk");
        *count = raw;
        return true;
    }

    bool Header() {
        if (m_in.size() < kHeaderSize || std::memcmp(m_in.data(), kSignature, 4) != 0)
            return Fail("not a Lua chunk");
        auto at = [this](std::size_t i) { return static_cast<unsigned char>(m_in[i]); };
        if (at(4) != kVersion || at(5) != kFormat || std::memcmp(m_in.data() + 6, kLuacData, 6))
            return Fail("not a Lua 5.3 chunk");
        m_width = at(kSizeTOffset);
        if (at(12) != 4 || (m_width != 4 && m_width != 8) || at(14) != 4 || at(15) != 8 ||
            at(16) != 8)
            return Fail("unsupported type sizes");
        static const unsigned char kTestInt[8] = {0x78, 0x56, 0, 0, 0, 0, 0, 0};
        if (std::memcmp(m_in.data() + 17, kTestInt, 8) != 0)
            return Fail("unsupported integer format");
        double number = 0;
        std::memcpy(&number, m_in.data() + 25, 8);
        if (number != 370.5)
            return Fail("unsupported number format");
        if (m_out) {
            m_out->append(m_in.data(), kHeaderSize);
            (*m_out)[m_out->size() - kHeaderSize + kSizeTOffset] = static_cast<char>(m_outWidth);
        }
        m_pos = kHeaderSize;
        return true;
    }

    bool String() {
        unsigned char small = 0;
        if (!Byte(&small))
            return false;
        std::uint64_t size = small;
        if (small == 0xFF) {
            if (!Has(m_width))
                return Fail("truncated chunk");
            size = 0;
            for (int i = m_width - 1; i >= 0; --i)
                size = size << 8 | static_cast<unsigned char>(m_in[m_pos + i]);
            m_pos += m_width;
            if (size < 0xFF)
                return Fail("long string form for a short string");
            if (m_out) {
                if (m_outWidth == 4 && size > 0xFFFFFFFFu)
                    return Fail("string too long for a 4-byte size_t");
                for (int i = 0; i < m_outWidth; ++i)
                    m_out->push_back(static_cast<char>(size >> (8 * i) & 0xFF));
            }
        }
        if (size == 0) // a missing string
            return true;
        if (size - 1 > m_in.size() - m_pos)
            return Fail("string beyond the end of the chunk");
        return Copy(static_cast<std::size_t>(size - 1));
    }

    bool Constants() {
        std::size_t n = 0;
        if (!Count(1, &n))
            return false;
        for (std::size_t i = 0; i < n; ++i) {
            unsigned char tag = 0;
            if (!Byte(&tag))
                return false;
            bool ok = true;
            switch (tag) {
            case kNil:
                break;
            case kBoolean:
                ok = Copy(1);
                break;
            case kFloat:
            case kInteger:
                ok = Copy(8);
                break;
            case kShortString:
            case kLongString:
                if (!String())
                    return false;
                break;
            default:
                return Fail("unknown constant type");
            }
            if (!ok)
                return Fail("truncated chunk");
        }
        return true;
    }

    bool Function(int depth) {
        if (depth > kMaxNesting)
            return Fail("functions nested too deep");
        std::size_t n = 0;
        // source, line defined, last line defined, parameters, vararg flag, stack size
        if (!String() || !Copy(4 + 4 + 3))
            return Fail("truncated chunk");
        if (!Count(4, &n) || !Copy(4 * n)) // code
            return Fail("truncated chunk");
        if (!Constants())
            return false;
        if (!Count(2, &n) || !Copy(2 * n)) // upvalues: in-stack flag, index
            return Fail("truncated chunk");
        if (!Count(1, &n))
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (!Function(depth + 1))
                return false;
        return Debug();
    }

    bool Debug() {
        std::size_t n = 0;
        if (!Count(4, &n) || !Copy(4 * n)) // line info
            return Fail("truncated chunk");
        if (!Count(1, &n))
            return false;
        for (std::size_t i = 0; i < n; ++i) // locals: name, first and last pc
            if (!String() || !Copy(8))
                return Fail("truncated chunk");
        if (!Count(1, &n))
            return false;
        for (std::size_t i = 0; i < n; ++i) // upvalue names
            if (!String())
                return false;
        return true;
    }

    std::string_view m_in;
    std::string* m_out;
    int m_outWidth;
    std::size_t m_pos = 0;
    int m_width = 0;
    std::string m_error;
};

} // namespace chunk_format

// The size_t width (4 or 8) a Lua 5.3 chunk header declares; 0 when it is no such header.
inline int ChunkSizeTWidth(std::string_view chunk) {
    if (chunk.size() < chunk_format::kHeaderSize ||
        std::memcmp(chunk.data(), chunk_format::kSignature, 4) != 0)
        return 0;
    int width = static_cast<unsigned char>(chunk[chunk_format::kSizeTOffset]);
    return width == 4 || width == 8 ? width : 0;
}

// Reads the whole chunk as a reader with the header's size_t width would; false with a reason
// when it is malformed or has bytes after its main function.
inline bool ValidateChunk(std::string_view chunk, std::string* error) {
    chunk_format::Walker walker(chunk, nullptr, 0);
    if (walker.Run())
        return true;
    if (error)
        *error = walker.error();
    return false;
}

// Rewrites a chunk with size_t fields of `width` bytes (4 or 8). False with a reason when the
// chunk is malformed or a length does not fit; `out` is then unspecified.
inline bool TranscodeChunk(std::string_view chunk, int width, std::string* out,
                           std::string* error) {
    if (width != 4 && width != 8) {
        if (error)
            *error = "size_t width must be 4 or 8";
        return false;
    }
    out->clear();
    out->reserve(chunk.size() + 64);
    chunk_format::Walker walker(chunk, out, width);
    if (walker.Run())
        return true;
    if (error)
        *error = walker.error();
    return false;
}
