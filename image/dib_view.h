#pragma once

// A picture as an encoder reads it: its header, palette, pixels, alpha plane and settings, and
// nothing through which to change them. The encoders get only this, so writing a file can never
// alter the picture written.

#include <cstdint>

#include "image/dib_image.h"

class DibView {
public:
    explicit DibView(const CDibImage& image) : m_image(&image) {}

    bool IsValid() const { return m_image->IsValid() && m_image->Bits() != nullptr; }
    uint32_t Width() const { return m_image->Width(); }
    uint32_t Height() const { return m_image->Height(); }
    uint32_t BitsPerPixel() const { return m_image->BitsPerPixel(); }
    uint32_t RowLength() const { return m_image->RowLength(); }
    uint32_t PaletteCount() const { return m_image->PaletteCount(); }
    uint32_t PaletteBytes() const { return m_image->PaletteBytes(); }
    const BITMAPINFOHEADER& Header() const { return m_image->Header(); }
    const DibInfo& Info() const { return m_image->Info(); }

    // The pixel rows, bottom row first, each RowLength() bytes with its padding.
    const uint8_t* Pixels() const { return m_image->Bits(); }
    const uint8_t* RowPointer(uint32_t row) const { return m_image->RowPointer(row); }
    const RGBQUAD* Palette() const { return m_image->PaletteBlock(); }
    RGBQUAD PaletteEntry(uint32_t index) const { return m_image->PaletteEntry(index); }
    bool IsGreyPalette() const { return m_image->IsGreyPalette(); }
    bool HasPaletteAlpha() const { return m_image->HasPaletteAlpha(); }

    bool HasAlpha() const { return m_image->HasAlpha(); }
    const uint8_t* AlphaPlane() const { return m_image->AlphaPlane(); }
    uint8_t AlphaAt(uint32_t x, uint32_t y) const { return m_image->AlphaAt(x, y); }
    int32_t TransparentIndex() const { return m_image->TransparentIndex(); }
    RGBQUAD TransparentColor() const { return m_image->TransparentColor(); }

    uint8_t PixelIndexAt(int32_t x, int32_t y) const { return m_image->PixelIndexAt(x, y); }
    uint8_t PixelIndexAtUnchecked(int32_t x, int32_t y) const {
        return m_image->PixelIndexAtUnchecked(x, y);
    }
    RGBQUAD PixelColorAt(int32_t x, int32_t y, bool withAlpha = true) const {
        return m_image->PixelColorAt(x, y, withAlpha);
    }
    RGBQUAD PixelColorAtUnchecked(int32_t x, int32_t y) const {
        return m_image->PixelColorAtUnchecked(x, y);
    }

    uint32_t CodecOption(uint32_t typeId) const { return m_image->CodecOption(typeId); }
    float JpegQuality() const { return m_image->JpegQuality(); }
    int32_t FrameCount() const { return m_image->FrameCount(); }
    bool HasFrames() const { return m_image->HasFrames(); }
    // Frame i, or null.
    const CDibImage* Frame(int32_t i) const { return m_image->Frame(i); }

    // Blue and red exchanged in a copy of pixels the caller holds.
    void SwapRedBlue(uint8_t* buffer, uint32_t length) const {
        m_image->SwapRedBlue(buffer, length);
    }

private:
    const CDibImage* m_image;
};
