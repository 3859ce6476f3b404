#include <cstdlib>
#include <cstring>
#include <memory>

#include "image/dib_codecs.h"
#include "image/dib_write.h"

namespace {

constexpr int kHashSize = 5003;
constexpr int kMaxBits = 12;
constexpr int kMaxMaxCode = 1 << kMaxBits; // 4096
constexpr int kHashShift = 4;

// Data sub-blocks: a length byte and up to `limit` bytes.
class GifBlocks {
public:
    GifBlocks(DibWriter& out, int limit) : m_out(out), m_limit(limit) {}
    void Put(uint8_t c) {
        m_buffer[m_count++] = c;
        if (m_count >= m_limit)
            Flush();
    }
    void Flush() {
        if (m_count > 0) {
            m_out.U8(static_cast<uint8_t>(m_count));
            m_out.Bytes(m_buffer, static_cast<size_t>(m_count));
            m_count = 0;
        }
    }

private:
    DibWriter& m_out;
    int m_limit;
    uint8_t m_buffer[256];
    int m_count = 0;
};

// Variable-width codes packed lowest bit first.
class GifBits {
public:
    explicit GifBits(GifBlocks& blocks) : m_blocks(blocks) {}
    void Put(int code, int width) {
        m_accum |= static_cast<uint32_t>(code) << m_bits;
        m_bits += width;
        while (m_bits >= 8) {
            m_blocks.Put(static_cast<uint8_t>(m_accum & 0xFF));
            m_accum >>= 8;
            m_bits -= 8;
        }
    }
    void Finish() {
        while (m_bits > 0) {
            m_blocks.Put(static_cast<uint8_t>(m_accum & 0xFF));
            m_accum >>= 8;
            m_bits -= 8;
        }
        m_bits = 0;
        m_accum = 0;
        m_blocks.Flush();
    }

private:
    GifBlocks& m_blocks;
    uint32_t m_accum = 0;
    int m_bits = 0;
};

// Pixels top row first, left to right, through the bounds-checked index read.
class PixelCursor {
public:
    explicit PixelCursor(const DibView& image)
        : m_image(image), m_width(static_cast<int32_t>(image.Width())),
          m_y(static_cast<int32_t>(image.Height()) - 1) {}
    int Next() {
        if (m_y < 0)
            return -1;
        int c = m_image.PixelIndexAt(m_x, m_y);
        if (++m_x >= m_width) {
            m_x = 0;
            m_y--;
        }
        return c;
    }

private:
    const DibView& m_image;
    int32_t m_width;
    int32_t m_x = 0;
    int32_t m_y;
};

// LZW and the uncompressed-code form share the code-width bookkeeping.
class LzwCoder {
public:
    LzwCoder(DibWriter& out, int startWidth, int32_t* hash, uint16_t* codes)
        : m_blocks(out, 254), m_bits(m_blocks), m_startWidth(startWidth), m_hash(hash),
          m_codes(codes) {
        m_width = startWidth;
        m_maxCode = (1 << m_width) - 1;
        m_clearCode = 1 << (startWidth - 1);
        m_endCode = m_clearCode + 1;
        m_freeCode = m_clearCode + 2;
    }

    void Compress(PixelCursor& pixels) {
        ClearHash();
        Output(m_clearCode);
        int prefix = pixels.Next();
        if (prefix < 0) {
            Output(m_endCode);
            return;
        }
        for (int c = pixels.Next(); c >= 0; c = pixels.Next()) {
            int32_t key = (c << kMaxBits) + prefix;
            int i = (c << kHashShift) ^ prefix;
            if (m_hash[i] == key) {
                prefix = m_codes[i];
                continue;
            }
            if (m_hash[i] >= 0) {
                int step = i == 0 ? 1 : kHashSize - i;
                bool found = false;
                do {
                    if ((i -= step) < 0)
                        i += kHashSize;
                    if (m_hash[i] == key) {
                        prefix = m_codes[i];
                        found = true;
                        break;
                    }
                } while (m_hash[i] > 0);
                if (found)
                    continue;
            }
            Output(prefix);
            prefix = c;
            if (m_freeCode < kMaxMaxCode) {
                m_codes[i] = static_cast<uint16_t>(m_freeCode++);
                m_hash[i] = key;
            } else {
                ClearBlock();
            }
        }
        Output(prefix);
        Output(m_endCode);
    }

    void Uncompressed(PixelCursor& pixels) {
        Output(m_clearCode);
        for (int c = pixels.Next(); c >= 0; c = pixels.Next()) {
            Output(c);
            if (m_freeCode < kMaxMaxCode) {
                m_freeCode++;
            } else {
                m_freeCode = m_clearCode + 2;
                m_clearPending = true;
                Output(m_clearCode);
            }
        }
        Output(m_endCode);
    }

private:
    void ClearHash() {
        for (int i = 0; i < kHashSize; i++)
            m_hash[i] = -1;
    }

    void ClearBlock() {
        ClearHash();
        m_freeCode = m_clearCode + 2;
        m_clearPending = true;
        Output(m_clearCode);
    }

    void Output(int code) {
        m_bits.Put(code, m_width);
        if (m_freeCode > m_maxCode || m_clearPending) {
            if (m_clearPending) {
                m_width = m_startWidth;
                m_maxCode = (1 << m_width) - 1;
                m_clearPending = false;
            } else {
                m_width++;
                m_maxCode = m_width == kMaxBits ? kMaxMaxCode : (1 << m_width) - 1;
            }
        }
        if (code == m_endCode)
            m_bits.Finish();
    }

    GifBlocks m_blocks;
    GifBits m_bits;
    int m_startWidth;
    int32_t* m_hash;
    uint16_t* m_codes;
    int m_width;
    int m_maxCode;
    int m_clearCode;
    int m_endCode;
    int m_freeCode;
    bool m_clearPending = false;
};

// Run-length codes a GIF decoder understands, without building a dictionary: runs are sent as
// codes the decoder's own table will hold (base + n - 2 stands for n pixels).
class RleCoder {
public:
    RleCoder(DibWriter& out, int startWidth) : m_blocks(out, 255), m_bits(m_blocks) {
        m_clearCode = 1 << (startWidth - 1);
        m_endCode = m_clearCode + 1;
        m_baseCode = m_endCode + 1;
        m_bumpStart = (1 << (startWidth - 1)) - 1;
        m_clearStart = startWidth <= 3 ? 9 : m_bumpStart - 1;
        m_widthStart = startWidth;
        m_maxCodes = (1 << kMaxBits) - ((1 << (startWidth - 1)) + 3);
    }

    void Compress(PixelCursor& pixels) {
        DidClear();
        Output(m_clearCode);
        m_runCount = 0;
        for (;;) {
            int c = pixels.Next();
            if (m_runCount > 0 && c != m_runPixel)
                Flush();
            if (c < 0)
                break;
            if (m_runPixel == c) {
                m_runCount++;
            } else {
                m_runPixel = c;
                m_runCount = 1;
            }
        }
        Output(m_endCode);
        m_bits.Finish();
    }

private:
    void Output(int code) { m_bits.Put(code, m_width); }

    void DidClear() {
        m_width = m_widthStart;
        m_bump = m_bumpStart;
        m_clear = m_clearStart;
        m_count = 0;
        m_tableMax = 0;
        m_justCleared = true;
    }

    void OutputPlain(int code) {
        m_justCleared = false;
        Output(code);
        m_count++;
        if (m_count >= m_bump) {
            m_width++;
            m_bump += 1 << (m_width - 1);
        }
        if (m_count >= m_clear) {
            Output(m_clearCode);
            DidClear();
        }
    }

    static int IntSqrt(int x) {
        if (x < 2)
            return x;
        int r = 1;
        while (r * r <= x / 4)
            r *= 2;
        for (;;) {
            int next = (r + x / r) / 2;
            if (next >= r - 1 && next <= r + 1)
                return next;
            r = next;
        }
    }

    static int Triangle(int count, int repCodes) {
        int perRep = repCodes * (repCodes + 1) / 2;
        int cost = 0;
        while (count >= perRep) {
            cost += repCodes;
            count -= perRep;
        }
        if (count > 0) {
            int n = IntSqrt(count);
            while (n * (n + 1) >= 2 * count)
                n--;
            while (n * (n + 1) < 2 * count)
                n++;
            cost += n;
        }
        return cost;
    }

    void ResetClear() {
        m_clear = m_clearStart;
        if (m_count >= m_clear) {
            Output(m_clearCode);
            DidClear();
        }
    }

    void FromClear(int count) {
        m_clear = m_maxCodes;
        m_tablePixel = m_runPixel;
        int n = 1;
        while (count > 0) {
            if (n == 1) {
                m_tableMax = 1;
                OutputPlain(m_runPixel);
                count--;
            } else if (count >= n) {
                m_tableMax = n;
                OutputPlain(m_baseCode + n - 2);
                count -= n;
            } else if (count == 1) {
                m_tableMax++;
                OutputPlain(m_runPixel);
                count = 0;
            } else {
                m_tableMax++;
                OutputPlain(m_baseCode + count - 2);
                count = 0;
            }
            n = m_count == 0 ? 1 : n + 1;
        }
        ResetClear();
    }

    void ClearOrRepeat(int count) {
        int withClear = 1 + Triangle(count, m_maxCodes);
        if (withClear < count) {
            Output(m_clearCode);
            DidClear();
            FromClear(count);
        } else {
            for (; count > 0; count--)
                OutputPlain(m_runPixel);
        }
    }

    void WithTable(int count) {
        int repeats = count / m_tableMax;
        int leftover = count % m_tableMax;
        int extra = leftover ? 1 : 0;
        if (m_count + repeats + extra > m_maxCodes) {
            repeats = m_maxCodes - m_count;
            leftover = count - repeats * m_tableMax;
            extra = 1 + Triangle(leftover, m_maxCodes);
        }
        if (1 + Triangle(count, m_maxCodes) < repeats + extra) {
            Output(m_clearCode);
            DidClear();
            FromClear(count);
            return;
        }
        m_clear = m_maxCodes;
        for (; repeats > 0; repeats--)
            OutputPlain(m_baseCode + m_tableMax - 2);
        if (leftover) {
            if (m_justCleared)
                FromClear(leftover);
            else if (leftover == 1)
                OutputPlain(m_runPixel);
            else
                OutputPlain(m_baseCode + leftover - 2);
        }
        ResetClear();
    }

    void Flush() {
        if (m_runCount == 1) {
            OutputPlain(m_runPixel);
        } else if (m_justCleared) {
            FromClear(m_runCount);
        } else if (m_tableMax < 2 || m_tablePixel != m_runPixel) {
            ClearOrRepeat(m_runCount);
        } else {
            WithTable(m_runCount);
        }
        m_runCount = 0;
    }

    GifBlocks m_blocks;
    GifBits m_bits;
    int m_clearCode, m_endCode, m_baseCode;
    int m_bumpStart, m_clearStart, m_widthStart, m_maxCodes;
    int m_width = 0, m_bump = 0, m_clear = 0, m_count = 0;
    int m_tableMax = 0, m_tablePixel = 0;
    bool m_justCleared = true;
    int m_runPixel = -1, m_runCount = 0;
};

void WritePalette(DibWriter& out, const DibView& image) {
    for (uint32_t i = 0; i < image.PaletteCount(); i++) {
        RGBQUAD c = image.PaletteEntry(i);
        out.U8(c.rgbRed);
        out.U8(c.rgbGreen);
        out.U8(c.rgbBlue);
    }
}

void WriteScreen(DibWriter& out, const DibView& image, uint32_t width, uint32_t height) {
    out.Bytes("GIF89a", 6);
    out.Le16(static_cast<uint16_t>(width));
    out.Le16(static_cast<uint16_t>(height));
    if (image.PaletteCount()) {
        uint32_t bits = image.BitsPerPixel();
        out.U8(static_cast<uint8_t>(0x80 | ((bits - 1) << 5) | (bits - 1)));
    } else {
        out.U8(0x11);
    }
    out.U8(0); // background index
    out.U8(0); // aspect
    WritePalette(out, image);
}

void WriteGraphicControl(DibWriter& out, const DibView& frame, uint8_t disposal) {
    int32_t transparent = frame.TransparentIndex();
    out.U8(0x21);
    out.U8(0xF9);
    out.U8(0x04);
    out.U8(static_cast<uint8_t>(((disposal << 2) & 0x1C) | (transparent != -1 ? 1 : 0)));
    out.Le16(static_cast<uint16_t>(frame.Info().dwFrameDelay));
    out.U8(static_cast<uint8_t>(transparent));
    out.U8(0);
}

void WriteComment(DibWriter& out, const char* comment) {
    size_t length = std::strlen(comment);
    if (length == 0)
        return;
    if (length > 255)
        length = 255;
    out.U8(0x21);
    out.U8(0xFE);
    out.U8(static_cast<uint8_t>(length));
    out.Bytes(comment, length);
    out.U8(0);
}

void WriteLoops(DibWriter& out, int32_t loops) {
    if (loops == 1)
        return;
    out.U8(0x21);
    out.U8(0xFF);
    out.U8(0x0B);
    out.Bytes("NETSCAPE2.0", 11);
    out.U8(0x03);
    out.U8(0x01);
    out.Le16(static_cast<uint16_t>(loops > 1 ? loops - 1 : 0));
    out.U8(0);
}

void WriteImage(DibWriter& out, const DibView& image, bool localTable, uint32_t option,
                int32_t* hash, uint16_t* codes) {
    out.U8(',');
    out.Le16(static_cast<uint16_t>(image.Info().xOffset));
    out.Le16(static_cast<uint16_t>(image.Info().yOffset));
    out.Le16(static_cast<uint16_t>(image.Width()));
    out.Le16(static_cast<uint16_t>(image.Height()));
    if (localTable) {
        out.U8(static_cast<uint8_t>((image.BitsPerPixel() - 1) | 0x80));
        WritePalette(out, image);
    } else {
        out.U8(0);
    }
    int initialSize = image.BitsPerPixel() < 2 ? 2 : static_cast<int>(image.BitsPerPixel());
    out.U8(static_cast<uint8_t>(initialSize));
    PixelCursor pixels(image);
    if (option == 2) {
        RleCoder(out, initialSize + 1).Compress(pixels);
    } else {
        LzwCoder coder(out, initialSize + 1, hash, codes);
        if (option == 1)
            coder.Uncompressed(pixels);
        else
            coder.Compress(pixels);
    }
    out.U8(0);
}

// Picture dimensions and offsets are 16-bit fields.
bool FitsGif(const DibView& image) {
    return image.Width() <= 0xFFFF && image.Height() <= 0xFFFF;
}

} // namespace

CDibImageGIF::CDibImageGIF(const DibView& picture)
    : DibCodec(picture), m_disposal(picture.Info().dispmeth) {
    m_hashTable = static_cast<int32_t*>(std::malloc(kHashSize * sizeof(int32_t)));
    m_codeTable = static_cast<uint16_t*>(std::malloc(kHashSize * sizeof(uint16_t)));
}

CDibImageGIF::~CDibImageGIF() {
    std::free(m_hashTable);
    std::free(m_codeTable);
}

void CDibImageGIF::SetComment(const char* text) {
    std::strncpy(m_comment, text ? text : "", sizeof m_comment - 1);
}

bool CDibImageGIF::WriteResult(bool ok) {
    if (!ok)
        SetLastError("Write Error in GIF file");
    return ok;
}

bool CDibImageGIF::Encode(CDibStream* stream) {
    if (!CanEncodeTo(stream))
        return false;
    if (!m_hashTable || !m_codeTable) {
        SetLastError("Could not allocate memory");
        return false;
    }
    if (!FitsGif(m_picture)) {
        SetLastError("Image too large for GIF");
        return false;
    }
    if (m_picture.FrameCount() > 1 && m_picture.HasFrames())
        return EncodeAnimated(stream);
    if (m_picture.BitsPerPixel() > 8)
        return EncodeTrueColour(stream);
    return EncodeOne(stream);
}

bool CDibImageGIF::EncodeOne(CDibStream* stream) {
    DibWriter out(stream);
    WriteScreen(out, m_picture, m_picture.Width(), m_picture.Height());
    WriteGraphicControl(out, m_picture, m_disposal);
    WriteComment(out, m_comment);
    WriteImage(out, m_picture, false, m_picture.CodecOption(DIB_FORMAT_GIF), m_hashTable,
               m_codeTable);
    out.U8(';');
    stream->Flush();
    return WriteResult(out.Ok() && stream->Error() == 0);
}

bool CDibImageGIF::EncodeAnimated(CDibStream* stream) {
    if (!stream) {
        SetLastError("invalid file pointer");
        return false;
    }
    int32_t count = m_picture.FrameCount();
    if (count <= 0 || !m_picture.HasFrames()) {
        SetLastError("multipage GIF, no images!");
        return false;
    }
    for (int32_t i = 0; i < count; i++) {
        const CDibImage* frame = m_picture.Frame(i);
        if (!frame) {
            SetLastError("Bad image pointer");
            return false;
        }
        if (!frame->IsValid()) {
            SetLastError("Empty image");
            return false;
        }
        if (frame->PaletteCount() == 0) {
            SetLastError("CDibImageGIF::Encode cannot create animated GIFs with a true color "
                         "frame. Use DecreaseBpp before");
            return false;
        }
        if (!FitsGif(DibView(*frame))) {
            SetLastError("Image too large for GIF");
            return false;
        }
    }
    DibWriter out(stream);
    const DibView first(*m_picture.Frame(0));
    WriteScreen(out, first, first.Width(), first.Height());
    WriteLoops(out, m_loops);
    WriteComment(out, m_comment);
    uint32_t option = m_picture.CodecOption(DIB_FORMAT_GIF);
    for (int32_t i = 0; i < count && out.Ok(); i++) {
        const DibView frame(*m_picture.Frame(i));
        WriteGraphicControl(out, frame, m_disposal);
        WriteImage(out, frame, false, option, m_hashTable, m_codeTable);
    }
    out.U8(';');
    stream->Flush();
    return WriteResult(out.Ok() && stream->Error() == 0);
}

// More than 256 colours: 17 x 15 tiles, each with its own table of at most 255 colours.
bool CDibImageGIF::EncodeTrueColour(CDibStream* stream) {
    const uint32_t tileWidth = 17, tileHeight = 15;
    DibWriter out(stream);
    WriteScreen(out, m_picture, m_picture.Width(), m_picture.Height());
    WriteComment(out, m_comment);
    uint32_t option = m_picture.CodecOption(DIB_FORMAT_GIF);
    bool transparent = m_picture.Info().nBkgndIndex >= 0;
    RGBQUAD key = m_picture.TransparentColor();
    std::unique_ptr<CDibImage> tile(new CDibImage(DIB_FORMAT_GIF));
    for (uint32_t top = 0; top < m_picture.Height() && out.Ok(); top += tileHeight) {
        for (uint32_t left = 0; left < m_picture.Width() && out.Ok(); left += tileWidth) {
            uint32_t w =
                m_picture.Width() - left < tileWidth ? m_picture.Width() - left : tileWidth;
            uint32_t h =
                m_picture.Height() - top < tileHeight ? m_picture.Height() - top : tileHeight;
            if (!tile->Create(w, h, 8, DIB_FORMAT_GIF)) {
                SetLastError(tile->LastError());
                return false;
            }
            for (uint32_t i = 0; i < h; i++)
                for (uint32_t j = 0; j < w; j++) {
                    int32_t y = static_cast<int32_t>(m_picture.Height() - 1 - (top + i));
                    RGBQUAD c = m_picture.PixelColorAt(static_cast<int32_t>(left + j), y, false);
                    c.rgbReserved = 0;
                    tile->SetPaletteEntry(1 + tileWidth * i + j, c);
                }
            if (transparent) {
                RGBQUAD k = key;
                k.rgbReserved = 0;
                tile->SetTransparentIndex(0);
                tile->SetPaletteEntry(0, k);
            }
            for (uint32_t i = 0; i < h; i++)
                for (uint32_t j = 0; j < w; j++) {
                    int32_t y = static_cast<int32_t>(m_picture.Height() - 1 - (top + i));
                    RGBQUAD c = m_picture.PixelColorAt(static_cast<int32_t>(left + j), y, false);
                    c.rgbReserved = 0;
                    tile->SetPixelIndexAt(static_cast<int32_t>(j), static_cast<int32_t>(h - 1 - i),
                                          tile->NearestPaletteIndex(c));
                }
            tile->Info().xOffset = static_cast<int32_t>(left);
            tile->Info().yOffset = static_cast<int32_t>(top);
            WriteGraphicControl(out, DibView(*tile), 0);
            WriteImage(out, DibView(*tile), true, option, m_hashTable, m_codeTable);
        }
    }
    out.U8(';');
    stream->Flush();
    return WriteResult(out.Ok() && stream->Error() == 0);
}
