#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "image/dib_codecs.h"

namespace {

constexpr size_t kJpegBuffer = 4096;

struct JpegError {
    jpeg_error_mgr base;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg's message is kept for the encoder's last-error text; then back to the caller.
void JpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    longjmp(err->jump, 1);
}

// Destination adapter over a CDibStream with a 4096-byte buffer.
struct JpegDestination {
    jpeg_destination_mgr base;
    CDibStream* stream;
    JOCTET buffer[kJpegBuffer];
};

void InitDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<JpegDestination*>(cinfo->dest);
    dest->base.next_output_byte = dest->buffer;
    dest->base.free_in_buffer = kJpegBuffer;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<JpegDestination*>(cinfo->dest);
    if (dest->stream->Write(dest->buffer, 1, kJpegBuffer) != kJpegBuffer)
        ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->base.next_output_byte = dest->buffer;
    dest->base.free_in_buffer = kJpegBuffer;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<JpegDestination*>(cinfo->dest);
    size_t count = kJpegBuffer - dest->base.free_in_buffer;
    if (count > 0 && dest->stream->Write(dest->buffer, 1, count) != count)
        ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->stream->Flush();
    if (dest->stream->Error())
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

// Plain data only: libjpeg leaves by long jump.
struct JpegJob {
    jpeg_compress_struct cinfo;
    JpegError err;
    JpegDestination dest;
    uint8_t* row;
};

void SetOptions(const DibView& image, jpeg_compress_struct& cinfo, uint32_t option,
                uint8_t smoothing) {
    jpeg_set_defaults(&cinfo);
    if (option & 0x2)
        cinfo.arith_code = TRUE;
    if (option & 0x8)
        cinfo.optimize_coding = TRUE;
    if (option & 0x4)
        jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    if (option & 0x40)
        cinfo.smoothing_factor = smoothing;
    jpeg_set_quality(&cinfo, static_cast<uint8_t>(image.JpegQuality() + 0.5f),
                     (option & 0x1) ? TRUE : FALSE);
    if (option & 0x10)
        jpeg_simple_progression(&cinfo);
    int h = 2, v = 2;
    if (option & 0x1000)
        v = 1;
    if (option & 0x2000)
        h = v = 1;
    cinfo.comp_info[0].h_samp_factor = h;
    cinfo.comp_info[0].v_samp_factor = v;
    for (int i = 1; i < cinfo.num_components; i++) {
        cinfo.comp_info[i].h_samp_factor = 1;
        cinfo.comp_info[i].v_samp_factor = 1;
    }
    cinfo.density_unit = 1;
    cinfo.X_density = static_cast<UINT16>(image.Info().xDPI);
    cinfo.Y_density = static_cast<UINT16>(image.Info().yDPI);
}

void Compress(const DibView& image, JpegJob& job, bool grey, uint8_t smoothing) {
    jpeg_compress_struct& cinfo = job.cinfo;
    cinfo.image_width = image.Width();
    cinfo.image_height = image.Height();
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    SetOptions(image, cinfo, image.CodecOption(DIB_FORMAT_JPG), smoothing);
    jpeg_start_compress(&cinfo, TRUE);
    size_t rowLength = image.RowLength() + 8;
    job.row = static_cast<uint8_t*>(std::malloc(rowLength));
    if (!job.row)
        ERREXIT(&cinfo, JERR_OUT_OF_MEMORY);
    for (int32_t y = static_cast<int32_t>(image.Height()) - 1; y >= 0; y--) {
        std::memcpy(job.row, image.RowPointer(static_cast<uint32_t>(y)), image.RowLength());
        if (!grey)
            image.SwapRedBlue(job.row, image.RowLength());
        JSAMPROW rows[1] = {job.row};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
}

} // namespace

bool CDibImageJPG::Encode(CDibStream* stream) {
    if (!CanEncodeTo(stream))
        return false;
    // A grey palette stands for sample values only at 8 bits per pixel.
    bool grey = m_picture.BitsPerPixel() == 8 && m_picture.IsGreyPalette();
    if (!grey && m_picture.BitsPerPixel() != 24) {
        SetLastError("JPEG can save only RGB or GreyScale images");
        return false;
    }
    auto* job = static_cast<JpegJob*>(std::calloc(1, sizeof(JpegJob)));
    if (!job) {
        SetLastError("Could not allocate memory");
        return false;
    }
    job->cinfo.err = jpeg_std_error(&job->err.base);
    job->err.base.error_exit = JpegErrorExit;
    if (setjmp(job->err.jump)) {
        SetLastError(job->err.message);
        jpeg_destroy_compress(&job->cinfo);
        std::free(job->row);
        std::free(job);
        return false;
    }
    jpeg_create_compress(&job->cinfo);
    job->dest.stream = stream;
    job->dest.base.init_destination = InitDestination;
    job->dest.base.empty_output_buffer = EmptyOutputBuffer;
    job->dest.base.term_destination = TermDestination;
    job->cinfo.dest = &job->dest.base;
    Compress(m_picture, *job, grey, m_smoothing);
    jpeg_destroy_compress(&job->cinfo);
    std::free(job->row);
    std::free(job);
    return true;
}
