#include <cstdio>
#include <cstdlib>
#include <cstring>

// The shared library is built with write support and chunk access; say that we link to it.
#define MNG_USE_SO
#include <libmng.h>
#include <zlib.h>

#include "image/dib_codecs.h"

namespace {

mng_ptr MNG_DECL MngAlloc(mng_size_t length) {
    return std::calloc(1, length);
}
void MNG_DECL MngFree(mng_ptr block, mng_size_t) {
    std::free(block);
}
mng_bool MNG_DECL MngOpen(mng_handle) {
    return MNG_TRUE;
}
mng_bool MNG_DECL MngClose(mng_handle) {
    return MNG_TRUE;
}

mng_bool MNG_DECL MngWrite(mng_handle handle, mng_ptr buffer, mng_uint32 length,
                           mng_uint32p written) {
    auto* stream = static_cast<CDibStream*>(mng_get_userdata(handle));
    size_t n = stream->Write(buffer, 1, length);
    *written = static_cast<mng_uint32>(n);
    return n == length ? MNG_TRUE : MNG_FALSE;
}

} // namespace

CDibImageMNG::~CDibImageMNG() {
    if (m_handle) {
        mng_handle handle = static_cast<mng_handle>(m_handle);
        mng_cleanup(&handle);
    }
    std::free(m_pixels);
}

bool CDibImageMNG::Encode(CDibStream* stream) {
    if (!CanEncodeTo(stream))
        return false;
    if (m_picture.PaletteCount()) {
        SetLastError("MNG encoder can save only RGB images");
        return false;
    }
    uint32_t width = m_picture.Width(), height = m_picture.Height();
    // Rows top row first, each behind a filter byte 0, in red, green, blue order.
    size_t rowBytes = 1 + static_cast<size_t>(width) * 3;
    size_t rawSize = rowBytes * height;
    m_pixels = static_cast<uint8_t*>(std::malloc(rawSize));
    uLongf packedSize = compressBound(static_cast<uLong>(rawSize));
    auto* packed = static_cast<Bytef*>(std::malloc(packedSize));
    if (!m_pixels || !packed) {
        std::free(packed);
        SetLastError("could not allocate memory for MNG");
        return false;
    }
    for (uint32_t row = 0; row < height; row++) {
        uint8_t* out = m_pixels + row * rowBytes;
        const uint8_t* src = m_picture.RowPointer(height - 1 - row);
        out[0] = 0;
        for (uint32_t x = 0; x < width; x++) {
            out[1 + x * 3] = src[x * 3 + 2];
            out[2 + x * 3] = src[x * 3 + 1];
            out[3 + x * 3] = src[x * 3];
        }
    }
    // The compressed data may be larger than the rows (noise); the buffer allows for that, and
    // a failure is reported rather than leaving a file without image data.
    if (compress2(packed, &packedSize, m_pixels, static_cast<uLong>(rawSize), 9) != Z_OK) {
        std::free(packed);
        SetLastError("could not compress MNG image data");
        return false;
    }

    mng_handle handle = mng_initialize(stream, MngAlloc, MngFree, MNG_NULL);
    if (!handle) {
        std::free(packed);
        SetLastError("could not initialize libmng");
        return false;
    }
    m_handle = handle;
    bool ok =
        mng_setcb_openstream(handle, MngOpen) == MNG_NOERROR &&
        mng_setcb_closestream(handle, MngClose) == MNG_NOERROR &&
        mng_setcb_writedata(handle, MngWrite) == MNG_NOERROR && mng_create(handle) == MNG_NOERROR &&
        mng_putchunk_mhdr(handle, width, height, 1000, 0, 0, 0, 0) == MNG_NOERROR &&
        mng_putchunk_defi(handle, 0, 0, 0, MNG_TRUE, 0, 0, MNG_FALSE, 0, 0, 0, 0) == MNG_NOERROR &&
        mng_putchunk_ihdr(handle, width, height, 8, MNG_COLORTYPE_RGB, 0, 0, 0) == MNG_NOERROR &&
        mng_putchunk_idat(handle, static_cast<mng_uint32>(packedSize), packed) == MNG_NOERROR &&
        mng_putchunk_iend(handle) == MNG_NOERROR && mng_putchunk_mend(handle) == MNG_NOERROR &&
        mng_write(handle) == MNG_NOERROR;
    std::free(packed);
    mng_cleanup(&handle);
    m_handle = nullptr;
    if (!ok)
        SetLastError("Write Error in MNG file");
    return ok;
}
