#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <openjpeg.h>

#include "image/dib_codecs.h"
#include "image/dib_write.h"

// The JPEG 2000 family. The file ("jp2") and code-stream ("jpc") forms go through OpenJPEG; the
// plain sample formats JasPer also wrote ("pgx", "pnm", Sun "ras") are laid out here directly.

namespace {

OPJ_SIZE_T OpjWrite(void* buffer, OPJ_SIZE_T length, void* user) {
    auto* stream = static_cast<CDibStream*>(user);
    size_t n = stream->Write(buffer, 1, length);
    return n == length ? n : static_cast<OPJ_SIZE_T>(-1);
}

OPJ_OFF_T OpjSkip(OPJ_OFF_T length, void* user) {
    auto* stream = static_cast<CDibStream*>(user);
    return stream->Seek(static_cast<int32_t>(length), SEEK_CUR) ? length : -1;
}

OPJ_BOOL OpjSeek(OPJ_OFF_T position, void* user) {
    auto* stream = static_cast<CDibStream*>(user);
    return stream->Seek(static_cast<int32_t>(position), SEEK_SET) ? OPJ_TRUE : OPJ_FALSE;
}

void OpjQuiet(const char*, void*) {}

// Sample c (0 grey/red, 1 green, 2 blue) of picture pixel (x, top row ty).
uint8_t Sample(const DibView& image, uint32_t x, uint32_t ty, int c, bool grey) {
    const uint8_t* row = image.RowPointer(image.Height() - 1 - ty);
    if (grey)
        return row[x];
    return row[x * 3 + 2 - c];
}

} // namespace

bool CDibImageJAS::Encode(CDibStream* stream, uint32_t typeId) {
    if (!CanEncodeTo(stream))
        return false;
    // A grey palette stands for samples only at 8 bits.
    bool grey = m_picture.BitsPerPixel() == 8 && m_picture.IsGreyPalette();
    if (!grey && m_picture.BitsPerPixel() != 24) {
        SetLastError("JasPer can save only RGB or GrayScale images");
        return false;
    }
    switch (typeId) {
    case DIB_FORMAT_JP2:
        return EncodeJpeg2000(stream, true, grey);
    case DIB_FORMAT_JPC:
        return EncodeJpeg2000(stream, false, grey);
    case DIB_FORMAT_PGX:
        if (!grey) {
            SetLastError("PGX can save only GrayScale images");
            return false;
        }
        return EncodePgx(stream);
    case DIB_FORMAT_PNM:
        return EncodePnm(stream, grey);
    case DIB_FORMAT_RAS:
        return EncodeRas(stream, grey);
    default:
        SetLastError("error: cannot encode image");
        return false;
    }
}

bool CDibImageJAS::EncodeJpeg2000(CDibStream* stream, bool fileFormat, bool grey) {
    uint32_t width = m_picture.Width(), height = m_picture.Height();
    int components = grey ? 1 : 3;
    opj_image_cmptparm_t parms[3];
    std::memset(parms, 0, sizeof parms);
    for (int c = 0; c < components; c++) {
        parms[c].dx = parms[c].dy = 1;
        parms[c].w = width;
        parms[c].h = height;
        parms[c].prec = 8;
        parms[c].sgnd = 0;
    }
    opj_image_t* picture = opj_image_create(static_cast<OPJ_UINT32>(components), parms,
                                            grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    if (!picture) {
        SetLastError("error : jas_image_create");
        return false;
    }
    picture->x0 = picture->y0 = 0;
    picture->x1 = width;
    picture->y1 = height;
    for (uint32_t ty = 0; ty < height; ty++)
        for (int c = 0; c < components; c++) {
            OPJ_INT32* out = picture->comps[c].data + static_cast<size_t>(ty) * width;
            for (uint32_t x = 0; x < width; x++)
                out[x] = Sample(m_picture, x, ty, c, grey);
        }

    // "rate" is the size of the result as a fraction of the samples; OpenJPEG takes the
    // inverse, a compression ratio, and 1 or more means lossless.
    double rate = m_picture.Info().fQuality / 100.0;
    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.tcp_numlayers = 1;
    params.cp_disto_alloc = 1;
    if (rate > 0 && rate < 1) {
        params.tcp_rates[0] = static_cast<float>(1.0 / rate);
        params.irreversible = 1;
    } else {
        params.tcp_rates[0] = 0;
    }
    while (params.numresolution > 1 && ((width >> (params.numresolution - 1)) == 0 ||
                                        (height >> (params.numresolution - 1)) == 0))
        params.numresolution--; // small pictures cannot take every wavelet level

    opj_codec_t* codec = opj_create_compress(fileFormat ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_stream_t* out = codec ? opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE) : nullptr;
    bool ok = false;
    if (!codec) {
        SetLastError("cannot initialize jasper");
    } else if (!out) {
        SetLastError("error: cannot open standard output");
    } else {
        opj_set_error_handler(codec, OpjQuiet, nullptr);
        opj_set_warning_handler(codec, OpjQuiet, nullptr);
        opj_set_info_handler(codec, OpjQuiet, nullptr);
        opj_stream_set_write_function(out, OpjWrite);
        opj_stream_set_skip_function(out, OpjSkip);
        opj_stream_set_seek_function(out, OpjSeek);
        opj_stream_set_user_data(out, stream, nullptr);
        ok = opj_setup_encoder(codec, &params, picture) &&
             opj_start_compress(codec, picture, out) && opj_encode(codec, out) &&
             opj_end_compress(codec, out);
        if (!ok)
            SetLastError("error: cannot encode image");
    }
    if (out)
        opj_stream_destroy(out);
    if (codec)
        opj_destroy_codec(codec);
    opj_image_destroy(picture);
    return ok;
}

bool CDibImageJAS::EncodePgx(CDibStream* stream) {
    char head[64];
    int n = std::snprintf(head, sizeof head, "PG ML + 8 %u %u\n", m_picture.Width(),
                          m_picture.Height());
    DibWriter out(stream);
    out.Bytes(head, static_cast<size_t>(n));
    for (uint32_t ty = 0; ty < m_picture.Height() && out.Ok(); ty++)
        out.Bytes(m_picture.RowPointer(m_picture.Height() - 1 - ty), m_picture.Width());
    if (!out.Ok())
        SetLastError("error: cannot encode image");
    return out.Ok();
}

bool CDibImageJAS::EncodePnm(CDibStream* stream, bool grey) {
    char head[64];
    int n = std::snprintf(head, sizeof head, "P%c\n%u %u\n255\n", grey ? '5' : '6',
                          m_picture.Width(), m_picture.Height());
    DibWriter out(stream);
    out.Bytes(head, static_cast<size_t>(n));
    std::vector<uint8_t> row(static_cast<size_t>(m_picture.Width()) * 3);
    for (uint32_t ty = 0; ty < m_picture.Height() && out.Ok(); ty++) {
        if (grey) {
            out.Bytes(m_picture.RowPointer(m_picture.Height() - 1 - ty), m_picture.Width());
            continue;
        }
        for (uint32_t x = 0; x < m_picture.Width(); x++)
            for (int c = 0; c < 3; c++)
                row[x * 3 + c] = Sample(m_picture, x, ty, c, false);
        out.Bytes(row.data(), row.size());
    }
    if (!out.Ok())
        SetLastError("error: cannot encode image");
    return out.Ok();
}

// Sun raster: a 32-byte big-endian header, then rows padded to 16 bits; colour as blue, green, red.
bool CDibImageJAS::EncodeRas(CDibStream* stream, bool grey) {
    uint32_t depth = grey ? 8 : 24;
    size_t rowBytes = static_cast<size_t>(m_picture.Width()) * (depth / 8);
    size_t padded = (rowBytes + 1) & ~static_cast<size_t>(1);
    uint32_t fields[8] = {0x59A66A95u,
                          m_picture.Width(),
                          m_picture.Height(),
                          depth,
                          static_cast<uint32_t>(padded * m_picture.Height()),
                          1,
                          0,
                          0};
    DibWriter out(stream);
    for (uint32_t v : fields) {
        uint8_t be[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                         static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
        out.Bytes(be, 4);
    }
    std::vector<uint8_t> row(padded, 0);
    for (uint32_t ty = 0; ty < m_picture.Height() && out.Ok(); ty++) {
        std::memcpy(row.data(), m_picture.RowPointer(m_picture.Height() - 1 - ty), rowBytes);
        out.Bytes(row.data(), padded);
    }
    if (!out.Ok())
        SetLastError("error: cannot encode image");
    return out.Ok();
}
