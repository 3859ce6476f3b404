#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "image/dib_codecs.h"
#include "image/dib_image.h"

namespace {

template <typename Codec> bool RunCodec(CDibImage* image, CDibStream* stream) {
    std::unique_ptr<Codec> codec(new (std::nothrow) Codec());
    if (!codec)
        return false;
    codec->AttachShared(image);
    if (codec->Encode(stream))
        return true;
    image->SetLastError(codec->LastError());
    return false;
}

bool Refuse(CDibImage* image, CDibImage* codec, CDibStream* stream, const char* message) {
    std::unique_ptr<CDibImage> owned(codec);
    if (!owned)
        return false;
    owned->AttachShared(image);
    if (stream)
        owned->SetLastError(message);
    image->SetLastError(owned->LastError());
    return false;
}

// A name beside the target, unique within this process and unlikely to clash with others.
std::string TemporaryName(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%d.%u.tmp", static_cast<int>(getpid()), counter++);
    return path + suffix;
}

} // namespace

bool CDibImage::Encode(CDibStream* stream, uint32_t typeId) {
    switch (typeId) {
    case DIB_FORMAT_BMP:
        return RunCodec<CDibImageBMP>(this, stream);
    case DIB_FORMAT_GIF:
        return RunCodec<CDibImageGIF>(this, stream);
    case DIB_FORMAT_JPG:
        return RunCodec<CDibImageJPG>(this, stream);
    case DIB_FORMAT_PNG:
        return RunCodec<CDibImagePNG>(this, stream);
    case DIB_FORMAT_ICO:
        return RunCodec<CDibImageICO>(this, stream);
    case DIB_FORMAT_TIF:
        return RunCodec<CDibImageTIF>(this, stream);
    case DIB_FORMAT_TGA:
        return RunCodec<CDibImageTGA>(this, stream);
    case DIB_FORMAT_PCX:
        return RunCodec<CDibImagePCX>(this, stream);
    case DIB_FORMAT_WBMP:
        return RunCodec<CDibImageWBMP>(this, stream);
    case DIB_FORMAT_MNG:
        return RunCodec<CDibImageMNG>(this, stream);
    case DIB_FORMAT_SKA:
        return RunCodec<CDibImageSKA>(this, stream);
    case DIB_FORMAT_JP2:
    case DIB_FORMAT_JPC:
    case DIB_FORMAT_PGX:
    case DIB_FORMAT_PNM:
    case DIB_FORMAT_RAS: {
        std::unique_ptr<CDibImageJAS> codec(new (std::nothrow) CDibImageJAS());
        if (!codec)
            return false;
        codec->AttachShared(this);
        if (codec->Encode(stream, typeId))
            return true;
        SetLastError(codec->LastError());
        return false;
    }
    case DIB_FORMAT_WMF:
        return Refuse(this, new (std::nothrow) CDibImageWMF(), stream, "Save WMF not supported");
    case DIB_FORMAT_RAW:
        return Refuse(this, new (std::nothrow) CDibImageRAW(), stream, "Save RAW not supported");
    case DIB_FORMAT_PSD:
        return Refuse(this, new (std::nothrow) CDibImagePSD(), stream, "Save PSD not supported");
    default:
        SetLastError("Encode: Unknown format");
        return false;
    }
}

// The image goes to a temporary file beside the target, which replaces the target only once
// everything was written and closed; a failed save leaves an existing file as it was.
bool CDibImage::SaveFile(const std::string& requested, uint32_t typeId) {
    std::string path = requested;
    struct stat existing;
    bool exists = stat(path.c_str(), &existing) == 0;
    if (exists && (!S_ISREG(existing.st_mode) || access(path.c_str(), W_OK) != 0))
        return false;
    if (exists) {
        // Replace the file a link points at, not the link.
        if (char* real = realpath(path.c_str(), nullptr)) {
            path = real;
            std::free(real);
        }
    }
    std::string temporary = TemporaryName(path);
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    if (exists)
        fchmod(fd, existing.st_mode & 07777);
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    bool ok;
    {
        CDibFileStream stream(file, false);
        ok = Encode(&stream, typeId);
    }
    ok = fclose(file) == 0 && ok;
    if (ok)
        ok = rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        unlink(temporary.c_str());
    return ok;
}
