// Picture headers from untrusted files: any bytes give a format and either no size or a
// positive one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "snaptools/core/picture_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PictureHeader h = ReadPictureHeader(std::string(reinterpret_cast<const char*>(data), size));
    if (h.sizeKnown != (h.width > 0 && h.height > 0))
        std::abort();
    return 0;
}
