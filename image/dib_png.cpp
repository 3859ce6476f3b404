#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>
#include <png.h>
#include <zlib.h>

#include "image/dib_codecs.h"
#include "image/png_row_filter.h"

// libpng output callbacks; the stream is the I/O pointer.
void PngWriteData(png_structp png, png_bytep data, png_size_t length) {
    auto* stream = static_cast<CDibStream*>(png_get_io_ptr(png));
    if (!stream || stream->Write(data, 1, length) < length)
        png_error(png, "Write Error");
}

void PngFlushData(png_structp png) {
    auto* stream = static_cast<CDibStream*>(png_get_io_ptr(png));
    if (!stream || !stream->Flush())
        png_error(png, "Flush Error");
}

namespace {

// Everything the error path must undo. Only plain data: libpng leaves by long jump.
struct PngJob {
    png_structp png;
    png_infop info;
    uint8_t* row;
    png_color* palette;
    // Palette entries 0 and the transparent index are written exchanged, and so are the pixels'
    // indices; the picture itself is left as it is.
    bool swapped;
    uint8_t swapIndex;
    // 24-bit pixels of the transparent colour are written with alpha 0.
    bool keyed;
    RGBQUAD key;
    // The image data written by WriteIdat: its filter, deflate stream and output buffer.
    PngRowFilter* filter;
    z_stream* zlib;
    uint8_t* zlibOut;
};

// The size of libpng's deflate output buffer, and so of each full IDAT chunk.
constexpr uInt kIdatBytes = 8192;
// At most this much filtered image data makes libpng shrink the deflate window and rewrite the
// stream's header; such images go through libpng's own row writer.
constexpr size_t kSmallImageBytes = 16384;

int ZlibLevel(uint32_t option) {
    switch ((option >> 1) & 7) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 3:
        return 9;
    default:
        return -1;
    }
}

void WriteRowsWithAlpha(const DibView& image, PngJob& job, int channels, bool grey, bool palette) {
    uint32_t width = image.Width();
    for (int32_t y = static_cast<int32_t>(image.Height()) - 1; y >= 0; y--) {
        const uint8_t* alpha = image.AlphaPlane() + static_cast<size_t>(y) * width;
        for (int32_t x = static_cast<int32_t>(width) - 1; x >= 0; x--) {
            RGBQUAD c;
            if (palette)
                c = image.PixelColorAtUnchecked(x, y);
            else {
                const uint8_t* p = image.RowPointer(static_cast<uint32_t>(y)) + x * 3;
                c = RGBQUAD{p[0], p[1], p[2], 0};
            }
            uint8_t* out = job.row + channels * x;
            bool clear = job.keyed && c.rgbBlue == job.key.rgbBlue &&
                         c.rgbGreen == job.key.rgbGreen && c.rgbRed == job.key.rgbRed;
            if (!grey) {
                *out++ = c.rgbRed;
                *out++ = c.rgbGreen;
            }
            *out++ = c.rgbBlue;
            *out = clear ? 0 : alpha[x];
        }
        png_write_row(job.png, job.row);
    }
}

// A palette index as written: 0 and the swapped index exchanged.
uint8_t Swapped(const PngJob& job, uint8_t index) {
    return index == 0 ? job.swapIndex : index == job.swapIndex ? 0 : index;
}

// A copy of row y with the palette indices exchanged, in job.row.
const uint8_t* SwappedRow(const DibView& image, PngJob& job, int32_t y) {
    std::memcpy(job.row, image.RowPointer(static_cast<uint32_t>(y)), image.RowLength());
    const uint32_t bits = image.BitsPerPixel();
    for (uint32_t x = 0; x < image.Width(); x++) {
        uint8_t index = image.PixelIndexAtUnchecked(static_cast<int32_t>(x), y);
        uint8_t to = Swapped(job, index);
        if (to == index)
            continue;
        if (bits == 8) {
            job.row[x] = to;
        } else if (bits == 4) {
            uint8_t& b = job.row[x >> 1];
            b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | (to & 0x0F))
                        : static_cast<uint8_t>((b & 0x0F) | ((to & 0x0F) << 4));
        } else if (bits == 1) {
            uint8_t& b = job.row[x >> 3];
            uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
            b = (to & 1) ? (b | mask) : (b & ~mask);
        }
    }
    return job.row;
}

// The image's rows go to libpng as they are (or, with swapped indices, as a copy): libpng copies
// each row before filtering, and swaps blue and red itself (png_set_bgr) while doing so.
void WriteRows(const DibView& image, PngJob& job, int colorType) {
    if (colorType == PNG_COLOR_TYPE_RGB)
        png_set_bgr(job.png);
    for (int32_t y = static_cast<int32_t>(image.Height()) - 1; y >= 0; y--) {
        const uint8_t* row =
            job.swapped ? SwappedRow(image, job, y) : image.RowPointer(static_cast<uint32_t>(y));
        png_write_row(job.png, const_cast<uint8_t*>(row));
    }
}

// Whether WriteIdat gives the bytes libpng would: 8-bit RGB rows without interlacing, where
// libpng tries every filter type (it drops some for one-pixel-wide or one-row images).
bool IdatOfOurOwn(const DibView& image, int colorType, int interlace) {
    return colorType == PNG_COLOR_TYPE_RGB && image.BitsPerPixel() == 24 &&
           interlace == PNG_INTERLACE_NONE && image.Width() > 1 && image.Height() > 1 &&
           static_cast<size_t>(image.Height()) * (image.Width() * 3u + 1) > kSmallImageBytes;
}

void WriteIdatChunk(PngJob& job, uInt size) {
    png_write_chunk(job.png, reinterpret_cast<png_const_bytep>("IDAT"), job.zlibOut, size);
}

// Deflates one piece as libpng does with its own stream: an IDAT chunk whenever the output
// buffer is full, and at the stream's end whatever is left, so the chunks match libpng's too.
void Deflate(PngJob& job, const uint8_t* data, size_t length, int flush) {
    z_stream& z = *job.zlib;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(length);
    for (;;) {
        int result = deflate(&z, flush);
        if (z.avail_out == 0) {
            WriteIdatChunk(job, kIdatBytes);
            z.next_out = job.zlibOut;
            z.avail_out = kIdatBytes;
            if (result == Z_OK && flush != Z_NO_FLUSH)
                continue;
        }
        if (result == Z_OK && flush == Z_NO_FLUSH) {
            if (z.avail_in == 0)
                return;
        } else if (result == Z_STREAM_END && flush == Z_FINISH) {
            WriteIdatChunk(job, kIdatBytes - z.avail_out);
            return;
        } else {
            png_error(job.png, "deflate failed");
        }
    }
}

// The image data of a 24-bit image without libpng's row writer: the rows are filtered with
// vector code (libpng's own filter search is a fifth of the encode time) into the same bytes, and
// deflated with libpng's stream settings. Only plain data lives here: png_error jumps out.
void WriteIdat(const DibView& image, PngJob& job, int level) {
    uint32_t width = image.Width();
    try {
        job.filter = new PngRowFilter(static_cast<size_t>(width) * 3, 3);
    } catch (const std::bad_alloc&) {
        job.filter = nullptr; // reported below, outside the handler
    }
    job.zlib = new (std::nothrow) z_stream{};
    job.zlibOut = static_cast<uint8_t*>(std::malloc(kIdatBytes));
    if (!job.filter || !job.zlib || !job.zlibOut ||
        deflateInit2(job.zlib, level, Z_DEFLATED, 15, 8, Z_FILTERED) != Z_OK) {
        delete job.zlib;
        job.zlib = nullptr;
        png_error(job.png, "out of memory");
    }
    job.zlib->next_out = job.zlibOut;
    job.zlib->avail_out = kIdatBytes;
    for (int32_t y = static_cast<int32_t>(image.Height()) - 1; y >= 0; y--) {
        const uint8_t* bgr = image.RowPointer(static_cast<uint32_t>(y));
        uint8_t* rgb = job.filter->Row();
        for (uint32_t x = 0; x < width; x++, bgr += 3, rgb += 3) {
            rgb[0] = bgr[2];
            rgb[1] = bgr[1];
            rgb[2] = bgr[0];
        }
        Deflate(job, job.filter->Filter(), job.filter->RowBytes() + 1, Z_NO_FLUSH);
    }
    Deflate(job, nullptr, 0, Z_FINISH);
}

// What WriteIdat holds; also on the error path.
void FreeIdat(PngJob& job) {
    if (job.zlib)
        deflateEnd(job.zlib);
    delete job.zlib;
    job.zlib = nullptr;
    delete job.filter;
    job.filter = nullptr;
    std::free(job.zlibOut);
    job.zlibOut = nullptr;
}

// Palette entry i as written.
RGBQUAD WrittenEntry(const DibView& image, const PngJob& job, uint32_t i) {
    if (job.swapped && job.swapIndex < image.PaletteCount())
        return image.PaletteEntry(Swapped(job, static_cast<uint8_t>(i)));
    return image.PaletteEntry(i);
}

// Steps between arming the long jump and the end of the file.
void WritePng(const DibView& image, PngJob& job) {
    uint32_t option = image.CodecOption(DIB_FORMAT_PNG);
    uint32_t width = image.Width();
    uint32_t height = image.Height();
    bool hasPalette = image.PaletteCount() != 0;
    int pixelDepth = static_cast<int>(image.BitsPerPixel());
    int channels = pixelDepth > 8 ? 3 : 1;
    int bitDepth = pixelDepth / channels;
    int interlace = (option & 1) ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;
    png_set_compression_level(job.png, ZlibLevel(option));

    // PNG grey levels span 0..2^depth-1, so only an 8-bit grey ramp maps onto them unchanged.
    bool grey = hasPalette && image.BitsPerPixel() == 8 && image.IsGreyPalette();
    int colorType =
        !hasPalette ? PNG_COLOR_TYPE_RGB : (grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE);
    bool alpha = image.HasAlpha();
    // A palette image with an alpha plane has no PNG form of its own ("palette + alpha" is not a
    // colour type): it is written expanded to RGBA.
    bool expand = alpha && colorType == PNG_COLOR_TYPE_PALETTE;
    if (expand) {
        colorType = PNG_COLOR_TYPE_RGB;
        channels = 3;
    }
    if (alpha) {
        colorType |= PNG_COLOR_MASK_ALPHA;
        channels++;
        bitDepth = 8;
        pixelDepth += 8;
    }
    int32_t transparentIndex = image.TransparentIndex();

    png_color_16 background{0, 255, 255, 255, 0};
    if (transparentIndex >= 0) {
        RGBQUAD t = image.TransparentColor();
        background.red = t.rgbRed;
        background.green = t.rgbGreen;
        background.blue = t.rgbBlue;
    }
    png_set_bKGD(job.png, job.info, &background);
    png_set_pHYs(job.png, job.info, static_cast<png_uint_32>(image.Header().biXPelsPerMeter),
                 static_cast<png_uint_32>(image.Header().biYPelsPerMeter), PNG_RESOLUTION_METER);
    png_set_IHDR(job.png, job.info, width, height, bitDepth, colorType, interlace,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);

    png_byte transAlpha[256];
    int transCount = 0;
    png_color_16 transColour{};
    bool palettePng = colorType == PNG_COLOR_TYPE_PALETTE;
    if (transparentIndex >= 0 && !alpha) {
        RGBQUAD t = image.TransparentColor();
        transColour.index = static_cast<png_byte>(transparentIndex);
        transColour.red = t.rgbRed;
        transColour.green = t.rgbGreen;
        transColour.blue = t.rgbBlue;
        transColour.gray = static_cast<png_uint_16>(transparentIndex);
        if (palettePng && transparentIndex != 0) {
            job.swapIndex = static_cast<uint8_t>(transparentIndex);
            job.swapped = true;
        }
        transAlpha[0] = 0; // the transparent colour is entry 0 now
        transCount = 1;
    }
    if (hasPalette && !expand) {
        uint32_t count =
            image.Header().biClrImportant ? image.Header().biClrImportant : image.PaletteCount();
        if (count > image.PaletteCount())
            count = image.PaletteCount();
        job.palette = static_cast<png_color*>(std::malloc(count * sizeof(png_color)));
        if (!job.palette)
            png_error(job.png, "out of memory");
        for (uint32_t i = 0; i < count; i++) {
            RGBQUAD c = WrittenEntry(image, job, i);
            job.palette[i] = png_color{c.rgbRed, c.rgbGreen, c.rgbBlue};
        }
        if (image.Info().bAlphaPaletteEnabled && palettePng) {
            for (uint32_t i = 0; i < count; i++)
                transAlpha[i] = WrittenEntry(image, job, i).rgbReserved;
            transCount = static_cast<int>(count);
        }
        if (!grey)
            png_set_PLTE(job.png, job.info, job.palette, static_cast<int>(count));
    }
    if (transCount > 0)
        png_set_tRNS(job.png, job.info, palettePng ? transAlpha : nullptr,
                     palettePng ? transCount : 1, palettePng ? nullptr : &transColour);

    if (alpha && image.BitsPerPixel() == 24 && transparentIndex >= 0) {
        job.keyed = true;
        job.key = image.TransparentColor();
    }

    if (alpha || job.swapped) {
        size_t rowBytes = alpha ? static_cast<size_t>(channels) * width : image.RowLength();
        job.row = static_cast<uint8_t*>(std::malloc(rowBytes));
        if (!job.row)
            png_error(job.png, "out of memory");
    }
    png_write_info(job.png, job.info);
    if (!alpha && IdatOfOurOwn(image, colorType, interlace)) {
        WriteIdat(image, job, ZlibLevel(option));
        FreeIdat(job);
        png_write_chunk(job.png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
        return;
    }
    int passes = png_set_interlace_handling(job.png);
    for (int pass = 0; pass < passes; pass++) {
        if (alpha)
            WriteRowsWithAlpha(image, job, channels, grey, hasPalette);
        else
            WriteRows(image, job, colorType);
    }
    std::free(job.row);
    job.row = nullptr;
    png_write_end(job.png, job.info);
}

} // namespace

bool CDibImagePNG::Encode(CDibStream* stream) {
    if (!CanEncodeTo(stream))
        return false;
    PngJob job{};
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!job.png) {
        SetLastError("Failed to create PNG structure");
        return false;
    }
    job.info = png_create_info_struct(job.png);
    if (!job.info) {
        png_destroy_write_struct(&job.png, nullptr);
        SetLastError("Failed to initialize PNG info structure");
        return false;
    }
    png_set_write_fn(job.png, stream, PngWriteData, PngFlushData);
    if (setjmp(png_jmpbuf(job.png))) {
        FreeIdat(job);
        std::free(job.row);
        std::free(job.palette);
        png_destroy_write_struct(&job.png, &job.info);
        SetLastError("Error saving PNG file");
        return false;
    }
    WritePng(m_picture, job);
    std::free(job.palette);
    png_destroy_write_struct(&job.png, &job.info);
    return true;
}
