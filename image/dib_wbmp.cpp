#include "image/dib_codecs.h"
#include "image/dib_write.h"

namespace {

// WBMP multi-byte integer: 7 bits per byte, most significant group first, high bit = more.
void WriteMultiByte(DibWriter& out, uint32_t value) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = value & 0x7F;
        value >>= 7;
    } while (value);
    while (n > 1)
        out.U8(static_cast<uint8_t>(groups[--n] | 0x80));
    out.U8(groups[0]);
}

} // namespace

bool CDibImageWBMP::Encode(CDibStream* stream) {
    if (!CanEncodeTo(stream))
        return false;
    if (BitsPerPixel() != 1) {
        SetLastError("Can't save this image as WBMP");
        return false;
    }
    DibWriter out(stream);
    WriteMultiByte(out, 0); // type 0
    out.U8(0);              // fixed header
    WriteMultiByte(out, Width());
    WriteMultiByte(out, Height());
    size_t rowBytes = (Width() + 7) / 8;
    for (int32_t y = static_cast<int32_t>(Height()) - 1; y >= 0 && out.Ok(); y--)
        out.Bytes(RowPointer(static_cast<uint32_t>(y)), rowBytes);
    if (!out.Ok()) {
        SetLastError("Write Error in WBMP file");
        return false;
    }
    return true;
}
