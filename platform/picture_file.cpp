#include "platform/picture_file.h"

#include <algorithm>
#include <fstream>

#include <wx/log.h>
#include <wx/stream.h>

namespace {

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
            out[done++] = kTrailer;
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
    static constexpr char kTrailer = 0x3B;
    std::ifstream m_file;
    std::uint64_t m_frameEnd;
    std::uint64_t m_pos = 0;
};

// The decoder of the format the header was read in, and no other.
wxBitmapType DecoderOf(PictureFormat format) {
    switch (format) {
    case PictureFormat::kPng:
        return wxBITMAP_TYPE_PNG;
    case PictureFormat::kJpeg:
        return wxBITMAP_TYPE_JPEG;
    case PictureFormat::kGif:
        return wxBITMAP_TYPE_GIF;
    case PictureFormat::kBmp:
        return wxBITMAP_TYPE_BMP;
    case PictureFormat::kTiff:
        return wxBITMAP_TYPE_TIFF;
    case PictureFormat::kPnm:
        return wxBITMAP_TYPE_PNM;
    case PictureFormat::kPcx:
        return wxBITMAP_TYPE_PCX;
    case PictureFormat::kUnknown:
        break;
    }
    return wxBITMAP_TYPE_INVALID;
}

PictureCheck Refused(PictureCheck check, PictureProblem problem) {
    check.problem = problem;
    return check;
}

} // namespace

bool PictureFits(const PictureLimits& limits, long long width, long long height) {
    return width > 0 && height > 0 && width <= limits.maxSide && height <= limits.maxSide &&
           width <= limits.maxPixels / height;
}

PictureCheck CheckPictureFile(const std::string& path, const PictureLimits& limits) {
    PictureCheck check;
    std::ifstream in(path, std::ios::binary);
    std::string head(kPictureHeaderBytes, '\0');
    if (in)
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
    if (!in && !in.eof())
        return Refused(check, PictureProblem::kUnreadable);
    head.resize(static_cast<size_t>(in.gcount()));
    const PictureHeader header = ReadPictureHeader(head);
    if (header.format == PictureFormat::kUnknown)
        return Refused(check, PictureProblem::kUnknownFormat);
    check.format = header.format;
    if (!header.sizeKnown)
        return Refused(check, PictureProblem::kNoSize);
    check.width = header.width;
    check.height = header.height;
    if (!PictureFits(limits, header.width, header.height))
        return Refused(check, PictureProblem::kTooLarge);
    if (header.format != PictureFormat::kGif)
        return check;
    in.clear();
    in.seekg(0);
    if (!ReadGifFirstFrame(in, &check.frame))
        return Refused(check, PictureProblem::kUndecodable);
    const GifFirstFrame& frame = check.frame;
    if (frame.width <= 0 || frame.height <= 0)
        return Refused(check, PictureProblem::kNoSize);
    if (!PictureFits(limits, frame.width, frame.height)) {
        check.width = frame.width;
        check.height = frame.height;
        return Refused(check, PictureProblem::kTooLarge);
    }
    if (!GifFrameInsideScreen(frame))
        return Refused(check, PictureProblem::kFrameOutside);
    return check;
}

bool LoadPictureImage(const std::string& path, const PictureLimits& limits, wxImage* image,
                      PictureCheck* check) {
    PictureCheck result = CheckPictureFile(path, limits);
    if (result.problem == PictureProblem::kNone) {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxInitAllImageHandlers();
        wxLogNull quiet; // the reason goes to the caller instead
        bool loaded = false;
        if (result.format == PictureFormat::kGif) {
            FirstGifFrameStream stream(path, result.frame.endOffset);
            loaded = image->LoadFile(stream, wxBITMAP_TYPE_GIF);
        } else {
            loaded = image->LoadFile(wxString::FromUTF8(path), DecoderOf(result.format));
        }
        if (!loaded || !image->IsOk()) {
            *image = wxImage();
            result.problem = PictureProblem::kUndecodable;
        }
    }
    if (check)
        *check = result;
    return result.problem == PictureProblem::kNone;
}
