#pragma once

#include <cstdint>
#include <string>

#include "image/dib_stream.h"

#pragma pack(push, 1)
// The 40-byte device-independent bitmap header, laid out as in BMP files.
struct BITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BMP header layout");

// A palette entry or colour value: blue, green, red, reserved.
struct RGBQUAD {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};
inline bool operator==(const RGBQUAD& a, const RGBQUAD& b) {
    return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed &&
           a.rgbReserved == b.rgbReserved;
}
inline bool operator!=(const RGBQUAD& a, const RGBQUAD& b) {
    return !(a == b);
}

// Format ids an image is made for and encoded as.
enum DibImageType : uint32_t {
    DIB_FORMAT_UNKNOWN = 0,
    DIB_FORMAT_BMP = 1,
    DIB_FORMAT_GIF = 2,
    DIB_FORMAT_JPG = 3,
    DIB_FORMAT_PNG = 4,
    DIB_FORMAT_ICO = 5,
    DIB_FORMAT_TIF = 6,
    DIB_FORMAT_TGA = 7,
    DIB_FORMAT_PCX = 8,
    DIB_FORMAT_WBMP = 9,
    DIB_FORMAT_WMF = 10,
    DIB_FORMAT_JP2 = 11,
    DIB_FORMAT_JPC = 12,
    DIB_FORMAT_PGX = 13,
    DIB_FORMAT_PNM = 14,
    DIB_FORMAT_RAS = 15,
    DIB_FORMAT_MNG = 17,
    DIB_FORMAT_SKA = 18,
    DIB_FORMAT_RAW = 19,
    DIB_FORMAT_PSD = 20,
};

constexpr int kDibOptionSlots = 20;
constexpr double kDibMaxMemory = 268435456.0;

struct DibExifInfo {
    uint8_t bytes[64]; // never filled here; kept so the info block has its shape
};

struct DibInfo {
    uint32_t dwEffWidth;     // row length in bytes
    uint8_t* pImage;         // first pixel row inside the DIB block
    class CDibImage* pOwner; // for a shared image, the image whose blocks it uses
    uint32_t dwType;
    char szLastError[256];
    int32_t nEscape;
    int32_t nBkgndIndex; // transparent palette index, -1 = none
    RGBQUAD nBkgndColor; // transparent colour of images without a palette
    float fQuality;
    uint8_t nJpegScale;
    int32_t nNumFrames;
    uint32_t dwFrameDelay;
    int32_t xDPI;
    int32_t yDPI;
    int32_t rSelectionBox[4]; // left, top, right, bottom
    uint8_t nAlphaMax;
    bool bAlphaPaletteEnabled;
    bool bEnabled;
    int32_t xOffset;
    int32_t yOffset;
    uint32_t dwCodecOpt[kDibOptionSlots];
    RGBQUAD last_c;
    uint8_t last_c_index;
    bool last_c_isvalid;
    int32_t nNumLayers;
    uint8_t dispmeth;
    bool bLittleEndianHost;
    DibExifInfo ExifInfo;
};

// One in-memory device-independent bitmap and the encoders that write it.
class CDibImage {
public:
    explicit CDibImage(uint32_t typeId = DIB_FORMAT_UNKNOWN);
    virtual ~CDibImage();
    CDibImage(const CDibImage&) = delete;
    CDibImage& operator=(const CDibImage&) = delete;

    void Reset(uint32_t typeId);
    uint8_t* Create(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t typeId);
    bool ReleaseData();
    bool ReleaseFrames();
    void AttachShared(CDibImage* source);
    bool CopyFrom(const CDibImage& source);
    bool TakeOver(CDibImage& source);
    void CopyInfoIfEmpty(const CDibImage& source);
    uint8_t* RowPointer(uint32_t row) const;
    void SwapHeaderBytes(BITMAPINFOHEADER& header) const;
    bool SaveFile(const std::string& path, uint32_t typeId);
    bool Encode(CDibStream* stream, uint32_t typeId);
    static uint32_t TypeToOptionIndex(uint32_t typeId);

    // Accessors.
    bool IsValid() const { return m_dib != nullptr; }
    bool IsShared() const { return m_info.pOwner != nullptr; }
    uint32_t Width() const { return static_cast<uint32_t>(m_head.biWidth); }
    uint32_t Height() const { return static_cast<uint32_t>(m_head.biHeight); }
    uint32_t BitsPerPixel() const { return m_head.biBitCount; }
    uint32_t RowLength() const { return m_info.dwEffWidth; }
    uint32_t PaletteCount() const { return m_head.biClrUsed; }
    uint32_t PaletteBytes() const { return m_head.biClrUsed * 4; }
    uint32_t Type() const { return m_info.dwType; }
    uint8_t* Bits() const { return m_info.pImage; }
    uint8_t* DibBlock() const { return m_dib; }
    size_t DibBlockSize() const;
    const BITMAPINFOHEADER& Header() const { return m_head; }
    BITMAPINFOHEADER& Header() { return m_head; }
    DibInfo& Info() { return m_info; }
    const DibInfo& Info() const { return m_info; }
    const char* LastError() const { return m_info.szLastError; }
    void SetLastError(const char* message);
    uint8_t* AlphaPlane() const { return m_alpha; }
    uint8_t* SelectionPlane() const { return m_selection; }
    bool HasAlpha() const { return m_alpha != nullptr; }
    bool CreateAlpha(); // an opaque plane (alpha maximum everywhere)
    uint8_t AlphaAt(uint32_t x, uint32_t y) const;
    void SetAlphaAt(uint32_t x, uint32_t y, uint8_t value);
    void SetResolution(int32_t xDpi, int32_t yDpi);
    int32_t TransparentIndex() const { return m_info.nBkgndIndex; }
    void SetTransparentIndex(int32_t index) { m_info.nBkgndIndex = index; }
    void SetTransparentColor(RGBQUAD colour) { m_info.nBkgndColor = colour; }
    void SetCodecOption(uint32_t typeId, uint32_t option);
    uint32_t CodecOption(uint32_t typeId) const;
    float JpegQuality() const { return m_info.fQuality; }
    void SetJpegQuality(float quality) { m_info.fQuality = quality; }
    int32_t FrameCount() const { return m_info.nNumFrames; }
    bool HasFrames() const { return m_ppFrames != nullptr; }
    CDibImage* Frame(int32_t i) const;
    void SetFrames(CDibImage** frames, int32_t count); // takes ownership of the array and images

    // Palette, pixel, alpha and selection operations.
    RGBQUAD* PaletteBlock() const;
    RGBQUAD PaletteEntry(uint32_t index) const;
    void SetPaletteEntry(uint32_t index, RGBQUAD colour);
    void ZeroPaletteEntry(uint32_t index);
    void CopyPalette(const RGBQUAD* entries, uint32_t count);
    bool IsGreyPalette() const;
    bool HasPaletteAlpha() const;
    RGBQUAD TransparentColor() const;
    uint8_t PixelIndexAt(int32_t x, int32_t y) const;
    uint8_t PixelIndexAtUnchecked(int32_t x, int32_t y) const;
    void SetPixelIndexAt(int32_t x, int32_t y, uint8_t index);
    void SetPixelIndexUnchecked(int32_t x, int32_t y, uint8_t index);
    RGBQUAD PixelColorAt(int32_t x, int32_t y, bool withAlpha = true) const;
    RGBQUAD PixelColorAtUnchecked(int32_t x, int32_t y) const;
    uint8_t NearestPaletteIndex(RGBQUAD colour);
    void SwapPaletteIndices(uint8_t a, uint8_t b);
    void SwapRedBlue(uint8_t* buffer, uint32_t length) const;
    void DropAlpha();
    bool CopyAlphaFrom(const CDibImage& source);
    bool DropSelection();
    bool CopySelectionFrom(const CDibImage& source);
    bool PromoteTo8Bit();

protected:
    bool IsInside(int32_t x, int32_t y) const;
    size_t PlaneSize() const { return static_cast<size_t>(Width()) * Height(); }

    uint8_t* m_dib = nullptr;
    BITMAPINFOHEADER m_head{};
    DibInfo m_info{};
    uint8_t* m_selection = nullptr;
    uint8_t* m_alpha = nullptr;
    CDibImage** m_ppLayers = nullptr;
    CDibImage** m_ppFrames = nullptr;
};

// Luminance of the second colour minus that of the first.
int CompareLuminance(RGBQUAD first, RGBQUAD second);
int Luminance(RGBQUAD colour);

// A cursor over an image's rows; the encoders move it from the top row downwards.
class RowIterator {
public:
    explicit RowIterator(CDibImage* image);
    void MoveTo(int32_t x, int32_t y);
    uint8_t* Row() const;
    bool PrevRow(); // one row down; false below row 0
    void CopyRowTo(uint8_t* buffer, uint32_t length) const;
    int32_t Y() const { return m_y; }

private:
    CDibImage* m_image;
    uint8_t* m_bits;
    int32_t m_x = 0;
    int32_t m_y = 0;
};
