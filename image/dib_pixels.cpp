#include "image/dib_image.h"

#include <cstdlib>
#include <cstring>

int Luminance(RGBQUAD c) {
    return (c.rgbRed * 306 + c.rgbGreen * 601 + c.rgbBlue * 117) >> 10;
}

int CompareLuminance(RGBQUAD first, RGBQUAD second) {
    return Luminance(second) - Luminance(first);
}

bool CDibImage::IsInside(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < m_head.biWidth && y < m_head.biHeight;
}

RGBQUAD* CDibImage::PaletteBlock() const {
    if (!m_dib || m_head.biClrUsed == 0)
        return nullptr;
    return reinterpret_cast<RGBQUAD*>(m_dib + sizeof(BITMAPINFOHEADER));
}

RGBQUAD CDibImage::PaletteEntry(uint32_t index) const {
    RGBQUAD* palette = PaletteBlock();
    if (!palette || index >= m_head.biClrUsed)
        return RGBQUAD{0, 0, 0, 0};
    return palette[index];
}

void CDibImage::SetPaletteEntry(uint32_t index, RGBQUAD colour) {
    RGBQUAD* palette = PaletteBlock();
    if (palette && index < m_head.biClrUsed)
        palette[index] = colour;
    m_info.last_c_isvalid = false;
}

void CDibImage::ZeroPaletteEntry(uint32_t index) {
    SetPaletteEntry(index, RGBQUAD{0, 0, 0, 0});
}

void CDibImage::CopyPalette(const RGBQUAD* entries, uint32_t count) {
    RGBQUAD* palette = PaletteBlock();
    if (palette && entries) {
        uint32_t n = count < m_head.biClrUsed ? count : m_head.biClrUsed;
        std::memcpy(palette, entries, n * sizeof(RGBQUAD));
    }
    m_info.last_c_isvalid = false;
}

bool CDibImage::IsGreyPalette() const {
    RGBQUAD* palette = PaletteBlock();
    if (!palette)
        return false;
    for (uint32_t i = 0; i < m_head.biClrUsed; i++) {
        if (palette[i].rgbBlue != i || palette[i].rgbGreen != i || palette[i].rgbRed != i)
            return false;
    }
    return true;
}

bool CDibImage::HasPaletteAlpha() const {
    RGBQUAD* palette = PaletteBlock();
    if (!palette)
        return false;
    for (uint32_t i = 0; i < m_head.biClrUsed; i++) {
        if (palette[i].rgbReserved != 0)
            return true;
    }
    return false;
}

RGBQUAD CDibImage::TransparentColor() const {
    if (m_head.biBitCount < 24 && m_info.nBkgndIndex >= 0)
        return PaletteEntry(static_cast<uint32_t>(m_info.nBkgndIndex));
    return m_info.nBkgndColor;
}

uint8_t CDibImage::PixelIndexAtUnchecked(int32_t x, int32_t y) const {
    const uint8_t* row = m_info.pImage + static_cast<size_t>(y) * m_info.dwEffWidth;
    switch (m_head.biBitCount) {
    case 8:
        return row[x];
    case 4: {
        uint8_t b = row[x >> 1];
        return (x & 1) ? (b & 0x0F) : (b >> 4);
    }
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    default:
        return 0;
    }
}

uint8_t CDibImage::PixelIndexAt(int32_t x, int32_t y) const {
    if (!m_dib || m_head.biClrUsed == 0)
        return 0;
    if (!IsInside(x, y)) {
        if (m_info.nBkgndIndex >= 0)
            return static_cast<uint8_t>(m_info.nBkgndIndex);
        return m_info.pImage[0];
    }
    return PixelIndexAtUnchecked(x, y);
}

void CDibImage::SetPixelIndexUnchecked(int32_t x, int32_t y, uint8_t index) {
    uint8_t* row = m_info.pImage + static_cast<size_t>(y) * m_info.dwEffWidth;
    switch (m_head.biBitCount) {
    case 8:
        row[x] = index;
        break;
    case 4: {
        uint8_t& b = row[x >> 1];
        if (x & 1)
            b = static_cast<uint8_t>((b & 0xF0) | (index & 0x0F));
        else
            b = static_cast<uint8_t>((b & 0x0F) | ((index & 0x0F) << 4));
        break;
    }
    case 1: {
        uint8_t& b = row[x >> 3];
        uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
        b = (index & 1) ? (b | mask) : (b & ~mask);
        break;
    }
    default:
        break;
    }
}

void CDibImage::SetPixelIndexAt(int32_t x, int32_t y, uint8_t index) {
    if (m_dib && m_head.biClrUsed != 0 && IsInside(x, y))
        SetPixelIndexUnchecked(x, y, index);
}

RGBQUAD CDibImage::PixelColorAtUnchecked(int32_t x, int32_t y) const {
    RGBQUAD c{0, 0, 0, 0};
    if (m_head.biClrUsed) {
        c = PaletteEntry(PixelIndexAtUnchecked(x, y));
    } else {
        const uint8_t* p = m_info.pImage + static_cast<size_t>(y) * m_info.dwEffWidth + x * 3;
        c = RGBQUAD{p[0], p[1], p[2], 0};
    }
    if (m_alpha)
        c.rgbReserved = m_alpha[static_cast<size_t>(y) * Width() + x];
    return c;
}

RGBQUAD CDibImage::PixelColorAt(int32_t x, int32_t y, bool withAlpha) const {
    if (!m_dib || !IsInside(x, y)) {
        if (m_info.nBkgndIndex >= 0) {
            if (m_head.biBitCount < 24)
                return PaletteEntry(static_cast<uint32_t>(m_info.nBkgndIndex));
            return m_info.nBkgndColor;
        }
        if (m_dib)
            return PixelColorAt(0, 0, true);
        return m_info.nBkgndColor;
    }
    RGBQUAD c;
    if (m_head.biClrUsed) {
        c = PaletteEntry(PixelIndexAtUnchecked(x, y));
    } else {
        const uint8_t* p = m_info.pImage + static_cast<size_t>(y) * m_info.dwEffWidth + x * 3;
        c = RGBQUAD{p[0], p[1], p[2], m_info.nBkgndColor.rgbReserved};
    }
    if (m_alpha && withAlpha)
        c.rgbReserved = m_alpha[static_cast<size_t>(y) * Width() + x];
    return c;
}

uint8_t CDibImage::NearestPaletteIndex(RGBQUAD colour) {
    RGBQUAD* palette = PaletteBlock();
    if (!palette)
        return 0;
    if (m_info.last_c_isvalid && m_info.last_c == colour)
        return m_info.last_c_index;
    m_info.last_c = colour;
    m_info.last_c_isvalid = true;
    uint32_t count = m_head.biClrImportant ? m_head.biClrImportant : m_head.biClrUsed;
    if (count > m_head.biClrUsed)
        count = m_head.biClrUsed; // never search past the palette
    long best = 200000;
    uint8_t found = 0;
    for (uint32_t i = 0; i < count; i++) {
        long db = palette[i].rgbBlue - colour.rgbBlue;
        long dg = palette[i].rgbGreen - colour.rgbGreen;
        long dr = palette[i].rgbRed - colour.rgbRed;
        long d = db * db + dg * dg + dr * dr;
        if (d == 0) {
            found = static_cast<uint8_t>(i);
            break;
        }
        if (d < best) {
            best = d;
            found = static_cast<uint8_t>(i);
        }
    }
    m_info.last_c_index = found;
    return found;
}

void CDibImage::SwapPaletteIndices(uint8_t a, uint8_t b) {
    RGBQUAD* palette = PaletteBlock();
    if (!palette)
        return;
    if (a < m_head.biClrUsed && b < m_head.biClrUsed) {
        RGBQUAD t = palette[a];
        palette[a] = palette[b];
        palette[b] = t;
    }
    m_info.last_c_isvalid = false;
    for (int32_t y = 0; y < m_head.biHeight; y++) {
        for (int32_t x = 0; x < m_head.biWidth; x++) {
            uint8_t i = PixelIndexAtUnchecked(x, y);
            if (i == a)
                SetPixelIndexUnchecked(x, y, b);
            else if (i == b)
                SetPixelIndexUnchecked(x, y, a);
        }
    }
}

void CDibImage::SwapRedBlue(uint8_t* buffer, uint32_t length) const {
    if (!buffer || m_head.biClrUsed)
        return;
    uint32_t n = length;
    if (n > m_info.dwEffWidth)
        n = m_info.dwEffWidth;
    if (n > 3 * Width())
        n = 3 * Width();
    for (uint32_t i = 0; i + 2 < n; i += 3) {
        uint8_t t = buffer[i];
        buffer[i] = buffer[i + 2];
        buffer[i + 2] = t;
    }
}

void CDibImage::DropAlpha() {
    std::free(m_alpha);
    m_alpha = nullptr;
}

bool CDibImage::CopyAlphaFrom(const CDibImage& source) {
    if (!source.m_alpha || source.Width() != Width() || source.Height() != Height())
        return false;
    if (!m_alpha) {
        m_alpha = static_cast<uint8_t*>(std::malloc(PlaneSize()));
        if (!m_alpha)
            return false;
    }
    std::memcpy(m_alpha, source.m_alpha, PlaneSize());
    m_info.nAlphaMax = source.m_info.nAlphaMax;
    return true;
}

bool CDibImage::DropSelection() {
    std::free(m_selection);
    m_selection = nullptr;
    m_info.rSelectionBox[0] = m_head.biWidth;
    m_info.rSelectionBox[1] = 0;
    m_info.rSelectionBox[2] = 0;
    m_info.rSelectionBox[3] = m_head.biHeight;
    return true;
}

bool CDibImage::CopySelectionFrom(const CDibImage& source) {
    if (!source.m_selection || source.Width() != Width() || source.Height() != Height())
        return false;
    if (!m_selection) {
        m_selection = static_cast<uint8_t*>(std::malloc(PlaneSize()));
        if (!m_selection)
            return false;
    }
    std::memcpy(m_selection, source.m_selection, PlaneSize());
    std::memcpy(m_info.rSelectionBox, source.m_info.rSelectionBox, sizeof m_info.rSelectionBox);
    return true;
}

bool CDibImage::PromoteTo8Bit() {
    if (!m_dib)
        return false;
    if (m_head.biBitCount == 8)
        return true;
    if (m_head.biBitCount > 8)
        return false;
    CDibImage tmp(DIB_FORMAT_UNKNOWN);
    tmp.CopyInfoIfEmpty(*this);
    tmp.SetResolution(m_info.xDPI, m_info.yDPI);
    tmp.Create(Width(), Height(), 8, m_info.dwType);
    if (!tmp.IsValid()) {
        SetLastError(tmp.LastError());
        return false;
    }
    tmp.CopyPalette(PaletteBlock(), m_head.biClrUsed);
    tmp.CopySelectionFrom(*this);
    tmp.CopyAlphaFrom(*this);
    for (int32_t y = 0; y < m_head.biHeight && m_info.nEscape == 0; y++) {
        for (int32_t x = 0; x < m_head.biWidth; x++)
            tmp.SetPixelIndexUnchecked(x, y, PixelIndexAtUnchecked(x, y));
    }
    TakeOver(tmp);
    return true;
}

// ---- RowIterator ----

RowIterator::RowIterator(CDibImage* image)
    : m_image(image), m_bits(image ? image->Bits() : nullptr) {}

void RowIterator::MoveTo(int32_t x, int32_t y) {
    m_x = x;
    m_y = y;
}

uint8_t* RowIterator::Row() const {
    if (!m_bits || m_y < 0)
        return nullptr;
    return m_image->RowPointer(static_cast<uint32_t>(m_y));
}

bool RowIterator::PrevRow() {
    if (--m_y < 0)
        return false;
    return true;
}

void RowIterator::CopyRowTo(uint8_t* buffer, uint32_t length) const {
    uint8_t* row = Row();
    if (!row || !buffer)
        return;
    uint32_t n = length < m_image->RowLength() ? length : m_image->RowLength();
    std::memcpy(buffer, row, n);
}
