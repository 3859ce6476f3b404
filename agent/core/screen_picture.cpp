#include "agent/core/screen_picture.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <vector>

namespace {

// What the read callbacks share with the reader. libpng leaves by longjmp, so the reader keeps
// everything it owns in here, made before setjmp and never in a register.
struct PngSource {
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    size_t at = 0;
    char failure[200] = "";
    std::jmp_buf jump;
};

PngSource* SourceOf(png_structp png) {
    return static_cast<PngSource*>(png_get_error_ptr(png));
}

void OnError(png_structp png, png_const_charp message) {
    PngSource* source = SourceOf(png);
    std::snprintf(source->failure, sizeof source->failure, "%s", message ? message : "");
    std::longjmp(source->jump, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep into, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->length - source->at)
        png_error(png, "truncated");
    std::memcpy(into, source->bytes + source->at, count);
    source->at += count;
}

// The rows of the picture into out; false with source->failure set. Nothing here owns memory
// that a longjmp could leak: out is sized before the rows are read.
bool ReadRows(png_structp png, png_infop info, PngSource* source, BgrImage* out,
              std::vector<png_bytep>* rows) {
    if (setjmp(source->jump))
        return false;
    png_set_read_fn(png, source, ReadBytes);
    png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
    png_set_chunk_malloc_max(png, 8u << 20);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    if (!PictureSizeFits(width, height)) {
        std::snprintf(source->failure, sizeof source->failure, "%ux%u", unsigned(width),
                      unsigned(height));
        return false;
    }
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4 ||
        !out->Create(int(width), int(height), 4)) {
        std::snprintf(source->failure, sizeof source->failure, "no memory");
        return false;
    }
    rows->resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        (*rows)[y] = out->bits.data() + out->Stride() * y;
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    return true;
}

} // namespace

bool DecodePng(std::string_view bytes, BgrImage* out, std::string* error) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) {
        *error = "不是PNG图片";
        return false;
    }
    PngSource source;
    source.bytes = reinterpret_cast<const uint8_t*>(bytes.data());
    source.length = bytes.size();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows;
    bool ok = info && ReadRows(png, info, &source, out, &rows);
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    if (!ok) {
        *out = BgrImage();
        *error = std::string("PNG图片无法读取(") + source.failure + ")";
    }
    return ok;
}

bool EncodePng(const BgrView& view, std::string* out) {
    if (!view.IsValid())
        return false;
    // Packed rows of three bytes: a fourth byte of a screen pixel is no transparency the
    // picture should keep.
    std::vector<uint8_t> packed(size_t(view.width) * view.height * 3);
    for (int y = 0; y < view.height; ++y) {
        const uint8_t* p = view.Row(y);
        uint8_t* q = packed.data() + size_t(y) * view.width * 3;
        for (int x = 0; x < view.width; ++x, p += view.bytesPerPixel, q += 3)
            std::memcpy(q, p, 3);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(view.width);
    image.height = png_uint_32(view.height);
    image.format = PNG_FORMAT_BGR;
    png_alloc_size_t size = 0;
    bool ok = png_image_write_to_memory(&image, nullptr, &size, 0, packed.data(), 0, nullptr);
    if (ok) {
        out->resize(size);
        ok = png_image_write_to_memory(&image, out->data(), &size, 0, packed.data(), 0, nullptr);
    }
    out->resize(ok ? size : 0);
    png_image_free(&image);
    return ok;
}
