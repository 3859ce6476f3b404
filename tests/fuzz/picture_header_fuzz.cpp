// Picture headers from untrusted files: any bytes give a format and either no size or a
// positive one; a GIF's walk to its first frame ends inside the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/core/picture_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    PictureHeader h = ReadPictureHeader(bytes);
    if (h.sizeKnown != (h.width > 0 && h.height > 0))
        std::abort();
    std::istringstream in(bytes);
    GifFirstFrame frame;
    if (ReadGifFirstFrame(in, &frame) && (frame.endOffset > size || frame.endOffset < 13))
        std::abort();
    return 0;
}
