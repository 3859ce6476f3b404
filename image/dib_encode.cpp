#include <cstdio>
#include <unistd.h>

#include "base/atomic_file.h"
#include "image/dib_formats.h"
#include "image/dib_image.h"

// The format's encoder from the one table of formats.
bool CDibImage::Encode(CDibStream* stream, uint32_t typeId) {
    const DibFormat* format = DibFormatById(typeId);
    if (!format) {
        SetLastError("Encode: Unknown format");
        return false;
    }
    return format->encode(*this, stream, typeId);
}

// The image goes through the atomic writer: a failed save leaves an existing file as it was, a
// link is written through, and the file is on disk before success is reported.
bool CDibImage::SaveFile(const std::string& path, uint32_t typeId) {
    AtomicFile file(path);
    if (!file.ok())
        return false;
    int fd = dup(file.fd());
    FILE* stream = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!stream) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    bool ok;
    {
        CDibFileStream out(stream, false);
        ok = Encode(&out, typeId);
    }
    ok = fclose(stream) == 0 && ok;
    if (!ok) {
        file.Fail("the image was not written");
        return false;
    }
    return file.Commit();
}
