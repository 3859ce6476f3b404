#include "platform/core/picture_header.h"

#include <cctype>
#include <cstdint>

namespace {

uint32_t Be(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

uint32_t Le(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

bool StartsWith(const std::string& b, const char* magic, size_t length) {
    return b.size() >= length && b.compare(0, length, magic, length) == 0;
}

PictureHeader Sized(PictureFormat format, long long width, long long height) {
    PictureHeader h;
    h.format = format;
    h.sizeKnown = width > 0 && height > 0;
    h.width = h.sizeKnown ? width : 0;
    h.height = h.sizeKnown ? height : 0;
    return h;
}

PictureHeader Png(const std::string& b) {
    if (b.size() < 24 || b.compare(12, 4, "IHDR") != 0)
        return Sized(PictureFormat::kPng, 0, 0);
    return Sized(PictureFormat::kPng, Be(b, 16, 4), Be(b, 20, 4));
}

bool IsJpegFrameStart(uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

PictureHeader Jpeg(const std::string& b) {
    size_t at = 2;
    while (at + 4 <= b.size()) {
        if (static_cast<uint8_t>(b[at]) != 0xFF)
            break;
        const uint8_t marker = static_cast<uint8_t>(b[at + 1]);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) { // no length
            at += 2;
            continue;
        }
        const uint32_t length = Be(b, at + 2, 2);
        if (length < 2)
            break;
        if (IsJpegFrameStart(marker)) {
            if (at + 9 > b.size())
                break;
            return Sized(PictureFormat::kJpeg, Be(b, at + 7, 2), Be(b, at + 5, 2));
        }
        if (marker == 0xD9 || marker == 0xDA) // image end, or data before any frame
            break;
        at += 2 + length;
    }
    return Sized(PictureFormat::kJpeg, 0, 0);
}

PictureHeader Gif(const std::string& b) {
    if (b.size() < 10)
        return Sized(PictureFormat::kGif, 0, 0);
    return Sized(PictureFormat::kGif, Le(b, 6, 2), Le(b, 8, 2));
}

PictureHeader Bmp(const std::string& b) {
    if (b.size() < 26)
        return Sized(PictureFormat::kBmp, 0, 0);
    if (Le(b, 14, 4) == 12)
        return Sized(PictureFormat::kBmp, Le(b, 18, 2), Le(b, 20, 2));
    const long long width = static_cast<int32_t>(Le(b, 18, 4));
    const long long height = static_cast<int32_t>(Le(b, 22, 4)); // negative: top-down rows
    return Sized(PictureFormat::kBmp, width, height < 0 ? -height : height);
}

PictureHeader Tiff(const std::string& b) {
    const bool little = b[0] == 'I';
    auto get = [&](size_t at, int bytes) { return little ? Le(b, at, bytes) : Be(b, at, bytes); };
    const size_t ifd = get(4, 4);
    if (ifd < 8 || ifd + 2 > b.size())
        return Sized(PictureFormat::kTiff, 0, 0);
    const size_t entries = get(ifd, 2);
    long long width = 0, height = 0;
    for (size_t i = 0; i < entries; ++i) {
        const size_t at = ifd + 2 + i * 12;
        if (at + 12 > b.size())
            break;
        const uint32_t tag = get(at, 2), type = get(at + 2, 2);
        if (tag != 256 && tag != 257)
            continue;
        const long long value = type == 3 ? get(at + 8, 2) : type == 4 ? get(at + 8, 4) : 0;
        (tag == 256 ? width : height) = value;
    }
    return Sized(PictureFormat::kTiff, width, height);
}

PictureHeader Pnm(const std::string& b) {
    size_t at = 2;
    long long numbers[2] = {0, 0};
    for (long long& number : numbers) {
        while (at < b.size() && (std::isspace(static_cast<unsigned char>(b[at])) || b[at] == '#')) {
            if (b[at] == '#')
                while (at < b.size() && b[at] != '\n')
                    ++at;
            else
                ++at;
        }
        if (at >= b.size() || !std::isdigit(static_cast<unsigned char>(b[at])))
            return Sized(PictureFormat::kPnm, 0, 0);
        for (; at < b.size() && std::isdigit(static_cast<unsigned char>(b[at])) &&
               number < (1LL << 40);
             ++at)
            number = number * 10 + (b[at] - '0');
    }
    return Sized(PictureFormat::kPnm, numbers[0], numbers[1]);
}

PictureHeader Pcx(const std::string& b) {
    if (b.size() < 12)
        return Sized(PictureFormat::kPcx, 0, 0);
    const long long xMin = Le(b, 4, 2), yMin = Le(b, 6, 2), xMax = Le(b, 8, 2), yMax = Le(b, 10, 2);
    return Sized(PictureFormat::kPcx, xMax - xMin + 1, yMax - yMin + 1);
}

} // namespace

PictureHeader ReadPictureHeader(const std::string& b) {
    if (StartsWith(b, "\x89PNG\r\n\x1a\n", 8))
        return Png(b);
    if (StartsWith(b, "\xFF\xD8\xFF", 3))
        return Jpeg(b);
    if (StartsWith(b, "GIF87a", 6) || StartsWith(b, "GIF89a", 6))
        return Gif(b);
    if (StartsWith(b, "BM", 2))
        return Bmp(b);
    if (StartsWith(b, "II*\0", 4) || StartsWith(b, "MM\0*", 4))
        return b.size() >= 8 ? Tiff(b) : Sized(PictureFormat::kTiff, 0, 0);
    if (b.size() >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '6')
        return Pnm(b);
    if (b.size() >= 3 && b[0] == '\x0A' && static_cast<uint8_t>(b[1]) <= 5 && b[2] == 1)
        return Pcx(b);
    return PictureHeader();
}

namespace {

constexpr int kGifHeaderBytes = 13;
constexpr int kGifDescriptorBytes = 9;
constexpr unsigned char kGifExtension = 0x21;
constexpr unsigned char kGifImage = 0x2C;

bool ReadBytes(std::istream& in, unsigned char* out, std::streamsize count) {
    in.read(reinterpret_cast<char*>(out), count);
    return in.gcount() == count;
}

bool Skip(std::istream& in, std::streamoff count) {
    if (count == 0)
        return true;
    // Seeking past the end succeeds; reading the byte before the next block tells.
    in.seekg(count - 1, std::ios::cur);
    char last;
    return static_cast<bool>(in.get(last));
}

// A colour table of 2^(n+1) entries of 3 bytes when the flags say there is one.
bool SkipColourTable(std::istream& in, unsigned char flags) {
    return !(flags & 0x80) || Skip(in, 3LL << ((flags & 0x07) + 1));
}

// Data sub-blocks: a length byte, that many bytes, up to a block of length 0.
bool SkipSubBlocks(std::istream& in) {
    for (;;) {
        unsigned char length;
        if (!ReadBytes(in, &length, 1))
            return false;
        if (length == 0)
            return true;
        if (!Skip(in, length))
            return false;
    }
}

unsigned Le16(const unsigned char* at) {
    return at[0] | unsigned{at[1]} << 8;
}

} // namespace

bool ReadGifFirstFrame(std::istream& in, GifFirstFrame* frame) {
    unsigned char header[kGifHeaderBytes];
    if (!ReadBytes(in, header, kGifHeaderBytes) ||
        (std::string(reinterpret_cast<char*>(header), 6) != "GIF87a" &&
         std::string(reinterpret_cast<char*>(header), 6) != "GIF89a"))
        return false;
    frame->screenWidth = Le16(header + 6);
    frame->screenHeight = Le16(header + 8);
    if (!SkipColourTable(in, header[10]))
        return false;
    for (;;) {
        unsigned char introducer;
        if (!ReadBytes(in, &introducer, 1))
            return false;
        if (introducer == kGifExtension) {
            unsigned char label;
            if (!ReadBytes(in, &label, 1) || !SkipSubBlocks(in))
                return false;
        } else if (introducer == kGifImage) {
            unsigned char d[kGifDescriptorBytes];
            unsigned char codeSize;
            if (!ReadBytes(in, d, kGifDescriptorBytes) || !SkipColourTable(in, d[8]) ||
                !ReadBytes(in, &codeSize, 1) || !SkipSubBlocks(in))
                return false;
            frame->left = Le16(d);
            frame->top = Le16(d + 2);
            frame->width = Le16(d + 4);
            frame->height = Le16(d + 6);
            frame->endOffset = static_cast<std::uint64_t>(in.tellg());
            return true;
        } else {
            return false; // the trailer before any frame, or no block at all
        }
    }
}

bool GifFrameInsideScreen(const GifFirstFrame& frame) {
    return frame.left + frame.width <= frame.screenWidth &&
           frame.top + frame.height <= frame.screenHeight;
}
