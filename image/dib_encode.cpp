#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "image/dib_formats.h"
#include "image/dib_image.h"

namespace {

// A name beside the target, unique within this process and unlikely to clash with others.
std::string TemporaryName(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%d.%u.tmp", static_cast<int>(getpid()), counter++);
    return path + suffix;
}

} // namespace

// The format's encoder from the one table of formats.
bool CDibImage::Encode(CDibStream* stream, uint32_t typeId) {
    const DibFormat* format = DibFormatById(typeId);
    if (!format) {
        SetLastError("Encode: Unknown format");
        return false;
    }
    return format->encode(*this, stream, typeId);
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
