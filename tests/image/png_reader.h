#pragma once

#include <csetjmp>
#include <cstring>
#include <png.h>
#include <string>
#include <vector>

namespace image_test {

// What libpng's reader finds in a PNG: header values, ancillary chunks and raw rows.
struct PngFile {
    bool ok = false;
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = -1, interlace = -1;
    bool hasBkgd = false;
    png_color_16 bkgd{};
    bool hasPhys = false;
    png_uint_32 physX = 0, physY = 0;
    int physUnit = -1;
    std::vector<png_color> palette;
    std::vector<uint8_t> transAlpha;
    bool hasTransColour = false;
    png_color_16 transColour{};
    std::vector<std::vector<uint8_t>> rows; // as stored: packed samples, top row first
};

namespace detail {
struct MemSource {
    const std::string* data;
    size_t at;
};
inline void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* src = static_cast<MemSource*>(png_get_io_ptr(png));
    if (src->at + length > src->data->size())
        png_error(png, "short");
    std::memcpy(out, src->data->data() + src->at, length);
    src->at += length;
}
inline void Collect(png_structp png, png_infop info, PngFile& f) {
    png_read_info(png, info);
    png_get_IHDR(png, info, &f.width, &f.height, &f.bitDepth, &f.colorType, &f.interlace, nullptr,
                 nullptr);
    png_color_16p bkgd;
    if (png_get_bKGD(png, info, &bkgd)) {
        f.hasBkgd = true;
        f.bkgd = *bkgd;
    }
    if (png_get_pHYs(png, info, &f.physX, &f.physY, &f.physUnit))
        f.hasPhys = true;
    png_colorp pal;
    int npal;
    if (png_get_PLTE(png, info, &pal, &npal))
        f.palette.assign(pal, pal + npal);
    png_bytep trans;
    int ntrans;
    png_color_16p tcol;
    if (png_get_tRNS(png, info, &trans, &ntrans, &tcol)) {
        if (f.colorType == PNG_COLOR_TYPE_PALETTE)
            f.transAlpha.assign(trans, trans + ntrans);
        else {
            f.hasTransColour = true;
            f.transColour = *tcol;
        }
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    f.rows.assign(f.height, std::vector<uint8_t>(rowBytes));
    std::vector<png_bytep> pointers;
    for (auto& r : f.rows)
        pointers.push_back(r.data());
    png_read_image(png, pointers.data());
    png_read_end(png, nullptr);
    f.ok = true;
}
} // namespace detail

inline PngFile ReadPng(const std::string& bytes) {
    PngFile f;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    detail::MemSource src{&bytes, 0};
    png_set_read_fn(png, &src, detail::ReadFromMemory);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        f.ok = false;
        return f;
    }
    detail::Collect(png, info, f);
    png_destroy_read_struct(&png, &info, nullptr);
    return f;
}

} // namespace image_test
