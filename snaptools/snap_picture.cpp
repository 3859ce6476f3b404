#include "snaptools/snap_picture.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include <wx/log.h>
#include <wx/stream.h>

#include "snaptools/core/picture_header.h"

namespace {

std::string Format(const char* pattern, long long a, long long b, const std::string& path) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, a, b, kMaxPictureSide, kMaxPictureSide,
                  kMaxPicturePixels);
    return text + path;
}

// The file's bytes up to the end of a GIF's first frame, then the trailer: the decoder, which
// takes every frame of a file, sees only the one frame that was checked.
class FirstGifFrameStream : public wxInputStream {
public:
    FirstGifFrameStream(const std::string& path, std::uint64_t frameEnd)
        : m_file(path, std::ios::binary), m_frameEnd(frameEnd) {}
    bool IsSeekable() const override { return true; }
    wxFileOffset GetLength() const override { return static_cast<wxFileOffset>(m_frameEnd + 1); }

protected:
    size_t OnSysRead(void* buffer, size_t size) override {
        char* out = static_cast<char*>(buffer);
        size_t done = 0;
        if (m_pos < m_frameEnd && size > 0) {
            const size_t wanted =
                static_cast<size_t>(std::min<std::uint64_t>(size, m_frameEnd - m_pos));
            m_file.clear();
            m_file.seekg(static_cast<std::streamoff>(m_pos));
            m_file.read(out, static_cast<std::streamsize>(wanted));
            done = static_cast<size_t>(m_file.gcount());
            m_pos += done;
            if (done < wanted) {
                m_lasterror = wxSTREAM_READ_ERROR;
                return done;
            }
        }
        if (m_pos == m_frameEnd && done < size) {
            out[done++] = kGifTrailerByte;
            ++m_pos;
        }
        if (done == 0)
            m_lasterror = wxSTREAM_EOF;
        return done;
    }
    wxFileOffset OnSysSeek(wxFileOffset offset, wxSeekMode mode) override {
        const wxFileOffset base = mode == wxFromStart     ? 0
                                  : mode == wxFromCurrent ? static_cast<wxFileOffset>(m_pos)
                                                          : GetLength();
        if (base + offset < 0)
            return wxInvalidOffset;
        m_pos = static_cast<std::uint64_t>(base + offset);
        return static_cast<wxFileOffset>(m_pos);
    }
    wxFileOffset OnSysTell() const override { return static_cast<wxFileOffset>(m_pos); }

private:
    static constexpr char kGifTrailerByte = 0x3B;
    std::ifstream m_file;
    std::uint64_t m_frameEnd;
    std::uint64_t m_pos = 0;
};

// PictureFileProblem, also giving a GIF's first frame (0 for other formats).
std::string CheckPictureFile(const std::string& path, std::uint64_t* gifFrameEnd) {
    *gifFrameEnd = 0;
    std::ifstream in(path, std::ios::binary);
    std::string head(kPictureHeaderBytes, '\0');
    if (in)
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
    if (!in && !in.eof())
        return kPictureUnreadable + path;
    head.resize(static_cast<size_t>(in.gcount()));
    const PictureHeader header = ReadPictureHeader(head);
    if (header.format == PictureFormat::kUnknown)
        return kPictureUnknownFormat + path;
    if (!header.sizeKnown)
        return kPictureNoSize + path;
    if (!PictureSizeFits(header.width, header.height))
        return Format(kPictureTooLarge, header.width, header.height, path);
    if (header.format != PictureFormat::kGif)
        return std::string();
    // A frame may be larger than the screen the header states: each is checked before decoding.
    in.clear();
    in.seekg(0);
    GifFirstFrame frame;
    if (!ReadGifFirstFrame(in, &frame))
        return kPictureUndecodable + path;
    if (frame.width <= 0 || frame.height <= 0)
        return kPictureNoSize + path;
    if (!PictureSizeFits(frame.width, frame.height))
        return Format(kPictureTooLarge, frame.width, frame.height, path);
    if (!GifFrameInsideScreen(frame)) {
        char text[256];
        std::snprintf(text, sizeof text, kPictureFrameOutside, frame.width, frame.height,
                      frame.left, frame.top, frame.screenWidth, frame.screenHeight);
        return text + path;
    }
    *gifFrameEnd = frame.endOffset;
    return std::string();
}

} // namespace

std::string PictureFileProblem(const std::string& path) {
    std::uint64_t gifFrameEnd = 0;
    return CheckPictureFile(path, &gifFrameEnd);
}

bool LoadPictureFile(const std::string& path, BgrImage* out, std::string* why) {
    std::uint64_t gifFrameEnd = 0;
    std::string problem = CheckPictureFile(path, &gifFrameEnd);
    if (problem.empty()) {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxInitAllImageHandlers();
        wxLogNull quiet; // the reason goes to the caller instead
        wxImage image;
        bool loaded = false;
        if (gifFrameEnd > 0) {
            FirstGifFrameStream stream(path, gifFrameEnd);
            loaded = image.LoadFile(stream, wxBITMAP_TYPE_GIF);
        } else {
            loaded = image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_ANY);
        }
        if (!loaded || !image.IsOk())
            problem = kPictureUndecodable + path;
        else if (!WxImageToPixels(image, out))
            problem = Format(kPictureTooLarge, image.GetWidth(), image.GetHeight(), path);
    }
    if (why)
        *why = problem;
    return problem.empty();
}

bool WxImageToPixels(const wxImage& image, BgrImage* out) {
    if (!image.IsOk() || !out->Create(image.GetWidth(), image.GetHeight(), 4))
        return false;
    const unsigned char* rgb = image.GetData();
    uint8_t* dst = out->bits.data();
    const size_t count = static_cast<size_t>(out->width) * out->height;
    for (size_t i = 0; i < count; ++i, rgb += 3, dst += 4) {
        dst[0] = rgb[2];
        dst[1] = rgb[1];
        dst[2] = rgb[0];
    }
    return true;
}

wxImage PixelsToWxImage(const BgrImage& pixels) {
    if (pixels.width <= 0 || pixels.height <= 0)
        return wxImage();
    wxImage image(pixels.width, pixels.height, false);
    unsigned char* rgb = image.GetData();
    const size_t stride = pixels.Stride();
    for (int y = 0; y < pixels.height; ++y) {
        const uint8_t* src = pixels.bits.data() + stride * y;
        for (int x = 0; x < pixels.width; ++x, src += pixels.bytesPerPixel, rgb += 3) {
            rgb[0] = src[2];
            rgb[1] = src[1];
            rgb[2] = src[0];
        }
    }
    return image;
}

uint32_t PictureColorAt(const BgrImage& pixels, int x, int y) {
    if (x < 0 || y < 0 || x >= pixels.width || y >= pixels.height)
        return kInvalidColor;
    const uint8_t* p =
        pixels.bits.data() + pixels.Stride() * y + static_cast<size_t>(x) * pixels.bytesPerPixel;
    return uint32_t{p[2]} | uint32_t{p[1]} << 8 | uint32_t{p[0]} << 16;
}
