#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <tiffio.h>

#include "image/dib_codecs.h"

namespace {

CDibStream* StreamOf(thandle_t handle) {
    return static_cast<CDibStream*>(handle);
}

tmsize_t TiffRead(thandle_t handle, void* buffer, tmsize_t size) {
    return static_cast<tmsize_t>(StreamOf(handle)->Read(buffer, 1, static_cast<size_t>(size)));
}

tmsize_t TiffWrite(thandle_t handle, void* buffer, tmsize_t size) {
    return static_cast<tmsize_t>(StreamOf(handle)->Write(buffer, 1, static_cast<size_t>(size)));
}

toff_t TiffSeek(thandle_t handle, toff_t offset, int whence) {
    // Offsets the stream cannot express fail instead of wrapping.
    if (offset > 0x7FFFFFFF && static_cast<int64_t>(offset) > 0)
        return static_cast<toff_t>(-1);
    if (!StreamOf(handle)->Seek(static_cast<int32_t>(offset), whence))
        return static_cast<toff_t>(-1);
    return static_cast<toff_t>(StreamOf(handle)->Tell());
}

int TiffClose(thandle_t) {
    return 0;
}

toff_t TiffSize(thandle_t handle) {
    return static_cast<toff_t>(StreamOf(handle)->Size());
}

int TiffMap(thandle_t, void**, toff_t*) {
    return 0;
}
void TiffUnmap(thandle_t, void*, toff_t) {}

uint16_t DefaultCompression(uint32_t bits) {
    if (bits == 1)
        return COMPRESSION_CCITTFAX4;
    if (bits <= 8)
        return COMPRESSION_LZW;
    return COMPRESSION_JPEG;
}

} // namespace

CDibImageTIF::~CDibImageTIF() {
    if (m_tif)
        TIFFClose(static_cast<TIFF*>(m_tif));
}

bool CDibImageTIF::Encode(CDibStream* stream) {
    if (!CanEncodeTo(stream))
        return false;
    TIFF* tif = TIFFClientOpen("TIFF IMAGE", "w", static_cast<thandle_t>(stream), TiffRead,
                               TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap);
    if (!tif) {
        SetLastError("initialization fail");
        return false;
    }
    m_tif = tif;
    m_pages++;
    bool ok = EncodePage(tif, m_pages - 1);
    if (ok)
        ok = TIFFFlush(tif) == 1;
    TIFFClose(tif);
    m_tif = nullptr;
    if (!ok) {
        m_pages = 0;
        if (LastError()[0] == '\0')
            SetLastError("Error saving TIFF file");
    }
    return ok;
}

bool CDibImageTIF::EncodePage(void* handle, int page) {
    TIFF* tif = static_cast<TIFF*>(handle);
    uint32_t width = m_picture.Width(), height = m_picture.Height();
    uint32_t bits = m_picture.BitsPerPixel();
    bool alpha = m_picture.HasAlpha();
    if (bits == 24 && alpha)
        bits = 32;
    uint16_t samples = (bits == 24) ? 3 : (bits == 32) ? 4 : (bits == 8 && alpha) ? 2 : 1;
    uint16_t bitsPerSample = bits >= 24 ? 8 : static_cast<uint16_t>(bits);

    uint16_t photometric;
    bool invert = false;
    if (bits == 1) {
        photometric = PHOTOMETRIC_MINISWHITE;
        invert = CompareLuminance(m_picture.PaletteEntry(0), m_picture.PaletteEntry(1)) > 0;
    } else if (bits <= 8) {
        // A grey ramp is a sample range only at 8 bits; a 4-bit (0..15) ramp stays a palette.
        photometric =
            (bits == 8 && m_picture.IsGreyPalette()) ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_PALETTE;
    } else {
        photometric = PHOTOMETRIC_RGB;
    }

    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bitsPerSample);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    if (samples == 2 || samples == 4) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA; // say what the last sample is
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    uint32_t rowsPerStrip = TIFFDefaultStripSize(tif, static_cast<uint32_t>(-1));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(m_picture.Info().xDPI));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(m_picture.Info().yDPI));
    if (m_multiPage) {
        char name[32];
        std::snprintf(name, sizeof name, "Page %d", page);
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(page),
                     static_cast<uint16_t>(m_pages));
        TIFFSetField(tif, TIFFTAG_PAGENAME, name);
    } else {
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    }
    if (photometric == PHOTOMETRIC_PALETTE) {
        std::vector<uint16_t> red(256), green(256), blue(256);
        for (uint32_t i = 0; i < 256; i++) {
            RGBQUAD c = m_picture.PaletteEntry(i);
            red[i] = static_cast<uint16_t>(c.rgbRed * 257);
            green[i] = static_cast<uint16_t>(c.rgbGreen * 257);
            blue[i] = static_cast<uint16_t>(c.rgbBlue * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    uint32_t option = m_picture.CodecOption(DIB_FORMAT_TIF);
    uint16_t compression = option ? static_cast<uint16_t>(option) : DefaultCompression(bits);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_LZW && bitsPerSample >= 8)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, 2);
    if (compression == COMPRESSION_JPEG) {
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, static_cast<int>(m_picture.Info().fQuality + 0.5f));
        rowsPerStrip = (rowsPerStrip + 7) / 8 * 8;
    }
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);

    size_t lineBytes = bits >= 24 ? static_cast<size_t>(width) * samples
                                  : (samples == 2 ? static_cast<size_t>(width) * 2
                                                  : (static_cast<size_t>(width) * bits + 7) / 8);
    std::vector<uint8_t> line(lineBytes + 8);
    for (uint32_t row = 0; row < height; row++) {
        uint32_t y = height - 1 - row;
        const uint8_t* src = m_picture.RowPointer(y);
        if (bits == 32 || samples == 2) {
            for (uint32_t x = 0; x < width; x++) {
                uint8_t* p = &line[static_cast<size_t>(x) * samples];
                if (samples == 2) {
                    p[0] = src[x];
                } else {
                    p[0] = src[x * 3 + 2];
                    p[1] = src[x * 3 + 1];
                    p[2] = src[x * 3];
                }
                p[samples - 1] = m_picture.AlphaAt(x, y);
            }
        } else {
            std::memcpy(line.data(), src, lineBytes);
            if (bits == 24)
                m_picture.SwapRedBlue(line.data(), static_cast<uint32_t>(lineBytes));
            if (invert) {
                for (size_t i = 0; i < lineBytes; i++)
                    line[i] = static_cast<uint8_t>(~line[i]);
                // The bits past the last pixel stay 0.
                line[lineBytes - 1] &= static_cast<uint8_t>(0xFF00 >> (((width - 1) & 7) + 1));
            }
        }
        if (TIFFWriteScanline(tif, line.data(), row, 0) < 0) {
            SetLastError("Error saving TIFF file");
            return false;
        }
    }
    return TIFFWriteDirectory(tif) == 1;
}
