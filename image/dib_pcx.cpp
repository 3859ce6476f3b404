#include <vector>

#include "image/dib_codecs.h"
#include "image/dib_write.h"

namespace {

// Run-length coding: runs of up to 63 equal bytes as 0xC0 | length, byte; a single byte below
// 0xC0 stands for itself.
void PutRun(std::vector<uint8_t>& out, uint8_t value, int length) {
    if (length == 1 && value < 0xC0) {
        out.push_back(value);
        return;
    }
    out.push_back(static_cast<uint8_t>(0xC0 | length));
    out.push_back(value);
}

void PackRuns(std::vector<uint8_t>& out, const uint8_t* data, size_t length) {
    size_t i = 0;
    while (i < length) {
        uint8_t value = data[i];
        int run = 1;
        while (i + run < length && run < 63 && data[i + run] == value)
            run++;
        PutRun(out, value, run);
        i += static_cast<size_t>(run);
    }
}

} // namespace

bool CDibImagePCX::Encode(CDibStream* stream) {
    if (!CanEncodeTo(stream))
        return false;
    // The window holds width - 1 in 16 bits.
    if (m_picture.Width() > 0x10000 || m_picture.Height() > 0x10000) {
        SetLastError("Image too large for PCX");
        return false;
    }
    uint32_t bits = m_picture.BitsPerPixel();
    uint32_t width = m_picture.Width();
    bool alpha = bits == 24 && m_picture.HasAlpha();
    bool twoColours = bits == 1;
    int planes = bits == 8 ? 1 : bits == 24 ? (alpha ? 4 : 3) : bits == 4 ? 4 : 1;
    uint32_t bytesPerLine = (bits == 8 || bits == 24) ? width : (width + 7) / 8;
    bytesPerLine += bytesPerLine & 1;

    uint8_t header[128] = {};
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = (bits == 8 || bits == 24) ? 8 : 1;
    auto put16 = [&header](int at, uint32_t v) {
        header[at] = static_cast<uint8_t>(v);
        header[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    put16(8, width - 1);
    put16(10, m_picture.Height() - 1);
    put16(12, static_cast<uint32_t>(m_picture.Info().xDPI));
    put16(14, static_cast<uint32_t>(m_picture.Info().yDPI));
    if (bits == 4) {
        for (uint32_t i = 0; i < 16; i++) {
            RGBQUAD c = m_picture.PaletteEntry(i);
            header[16 + i * 3] = c.rgbRed;
            header[16 + i * 3 + 1] = c.rgbGreen;
            header[16 + i * 3 + 2] = c.rgbBlue;
        }
    } else if (twoColours) {
        header[19] = header[20] = header[21] = 255; // entry 0 black, entry 1 white
    }
    header[65] = static_cast<uint8_t>(planes);
    put16(66, bytesPerLine);
    header[68] = m_picture.PaletteCount() ? 0 : 1;

    // 0 must be the darker colour of a 2-colour image, as the header's map says.
    bool invert =
        twoColours && CompareLuminance(m_picture.PaletteEntry(0), m_picture.PaletteEntry(1)) < 0;
    std::vector<uint8_t> data;
    std::vector<uint8_t> line(static_cast<size_t>(bytesPerLine) * planes);
    for (int32_t y = static_cast<int32_t>(m_picture.Height()) - 1; y >= 0; y--) {
        const uint8_t* row = m_picture.RowPointer(static_cast<uint32_t>(y));
        if (bits == 8) {
            PackRuns(data, row, width);
            if (width & 1)
                data.push_back(0);
        } else if (bits == 24) {
            for (int p = 0; p < planes; p++) {
                for (uint32_t x = 0; x < width; x++)
                    line[x] = p == 3 ? m_picture.AlphaAt(x, static_cast<uint32_t>(y))
                                     : row[x * 3 + 2 - p];
                PackRuns(data, line.data(), width);
                if (width & 1)
                    data.push_back(0);
            }
        } else {
            std::fill(line.begin(), line.end(), 0);
            for (uint32_t x = 0; x < width; x++) {
                uint8_t index = m_picture.PixelIndexAtUnchecked(static_cast<int32_t>(x), y);
                if (invert)
                    index ^= 1;
                for (int p = 0; p < planes; p++) {
                    if (index & (1 << p))
                        line[p * bytesPerLine + x / 8] |= static_cast<uint8_t>(0x80 >> (x & 7));
                }
            }
            PackRuns(data, line.data(), line.size());
        }
    }
    if (bits == 8) {
        data.push_back(0x0C);
        for (uint32_t i = 0; i < 256; i++) {
            RGBQUAD c = m_picture.PaletteEntry(i);
            data.push_back(c.rgbRed);
            data.push_back(c.rgbGreen);
            data.push_back(c.rgbBlue);
        }
    }
    CDibMemStream built;
    if (built.Write(header, 1, sizeof header) != sizeof header) {
        SetLastError("cannot write PCX header");
        return false;
    }
    if (!data.empty() && built.Write(data.data(), 1, data.size()) != data.size()) {
        SetLastError("Write Error in PCX file");
        return false;
    }
    size_t total = static_cast<size_t>(built.Size());
    if (stream->Write(built.Buffer(), 1, total) != total) {
        SetLastError("Write Error in PCX file");
        return false;
    }
    return true;
}
