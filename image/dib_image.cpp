#include "image/dib_image.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

uint32_t PaletteEntriesFor(uint32_t bitsPerPixel) {
    switch (bitsPerPixel) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

uint32_t NormalisedDepth(uint32_t bitsPerPixel) {
    if (bitsPerPixel <= 1)
        return 1;
    if (bitsPerPixel <= 4)
        return 4;
    if (bitsPerPixel <= 8)
        return 8;
    return 24;
}

int32_t PelsPerMeter(int32_t dpi) {
    return static_cast<int32_t>(std::floor(dpi * 10000.0 / 254.0 + 0.5));
}

uint16_t Swap16(uint16_t v) {
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}
uint32_t Swap32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
template <typename T> void SwapField(T& field) {
    uint32_t v;
    std::memcpy(&v, &field, 4);
    v = Swap32(v);
    std::memcpy(&field, &v, 4);
}

} // namespace

CDibImage::CDibImage(uint32_t typeId) {
    Reset(typeId);
}

CDibImage::~CDibImage() {
    ReleaseFrames();
    ReleaseData();
}

void CDibImage::Reset(uint32_t typeId) {
    m_dib = nullptr;
    m_selection = nullptr;
    m_alpha = nullptr;
    m_ppLayers = nullptr;
    m_ppFrames = nullptr;
    std::memset(&m_head, 0, sizeof m_head);
    std::memset(&m_info, 0, sizeof m_info);
    m_info.dwType = typeId;
    m_info.fQuality = 90.0f;
    m_info.nBkgndIndex = -1;
    m_info.nAlphaMax = 255;
    m_info.bEnabled = true;
    m_info.nJpegScale = 1;
    m_info.bLittleEndianHost = true;
    SetResolution(96, 96);
}

void CDibImage::SetResolution(int32_t xDpi, int32_t yDpi) {
    m_info.xDPI = xDpi;
    m_info.yDPI = yDpi;
    m_head.biXPelsPerMeter = PelsPerMeter(xDpi);
    m_head.biYPelsPerMeter = PelsPerMeter(yDpi);
    if (m_dib) {
        auto* inBlock = reinterpret_cast<BITMAPINFOHEADER*>(m_dib);
        inBlock->biXPelsPerMeter = m_head.biXPelsPerMeter;
        inBlock->biYPelsPerMeter = m_head.biYPelsPerMeter;
    }
}

void CDibImage::SetLastError(const char* message) {
    std::strncpy(m_info.szLastError, message, sizeof m_info.szLastError - 1);
    m_info.szLastError[sizeof m_info.szLastError - 1] = '\0';
}

uint8_t* CDibImage::Create(uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                           uint32_t typeId) {
    if (!ReleaseData())
        return nullptr;
    if (width == 0 || height == 0) {
        SetLastError("CDibImage::Create : width and height must be greater than zero");
        return nullptr;
    }
    bitsPerPixel = NormalisedDepth(bitsPerPixel);
    // The padded block counts too: a 1-pixel-wide 1-bit image needs 32 bits per row.
    uint64_t rowLength = (static_cast<uint64_t>(width) * bitsPerPixel + 31) / 32 * 4;
    if (static_cast<double>(width) * height * bitsPerPixel / 8 > kDibMaxMemory ||
        static_cast<double>(rowLength) * height > kDibMaxMemory || width > INT32_MAX ||
        height > INT32_MAX) {
        SetLastError("DIBIMAGE_MAX_MEMORY exceeded");
        return nullptr;
    }
    uint32_t entries = PaletteEntriesFor(bitsPerPixel);
    m_info.dwEffWidth = static_cast<uint32_t>(rowLength);
    m_head.biSize = sizeof(BITMAPINFOHEADER);
    m_head.biWidth = static_cast<int32_t>(width);
    m_head.biHeight = static_cast<int32_t>(height);
    m_head.biPlanes = 1;
    m_head.biBitCount = static_cast<uint16_t>(bitsPerPixel);
    m_head.biCompression = 0;
    m_head.biSizeImage = static_cast<uint32_t>(rowLength * height);
    m_head.biClrUsed = entries;
    m_info.dwType = typeId;

    size_t total = sizeof(BITMAPINFOHEADER) + entries * 4 + static_cast<size_t>(m_head.biSizeImage);
    // Palette and pixels start as zeros: row padding and the spare bits of the last byte of a
    // row are written into files as they are, and must not carry what the memory held before.
    m_dib = static_cast<uint8_t*>(std::calloc(1, total));
    if (!m_dib) {
        SetLastError("CDibImage::Create can't allocate memory");
        return nullptr;
    }
    DropSelection();
    DropAlpha();
    std::memcpy(m_dib, &m_head, sizeof m_head);
    m_info.pImage = m_dib + sizeof(BITMAPINFOHEADER) + entries * 4;
    m_info.last_c_isvalid = false;
    return m_dib;
}

size_t CDibImage::DibBlockSize() const {
    if (!m_dib)
        return 0;
    return sizeof(BITMAPINFOHEADER) + PaletteBytes() + static_cast<size_t>(m_head.biSizeImage);
}

bool CDibImage::ReleaseData() {
    if (IsShared())
        return false;
    if (m_ppLayers) {
        for (int32_t i = 0; i < m_info.nNumLayers; i++)
            delete m_ppLayers[i];
        delete[] m_ppLayers;
        m_ppLayers = nullptr;
    }
    m_info.nNumLayers = 0;
    std::free(m_selection);
    m_selection = nullptr;
    std::free(m_alpha);
    m_alpha = nullptr;
    std::free(m_dib);
    m_dib = nullptr;
    m_info.pImage = nullptr;
    return true;
}

bool CDibImage::ReleaseFrames() {
    if (IsShared())
        return false;
    if (m_ppFrames) {
        for (int32_t i = 0; i < m_info.nNumFrames; i++)
            delete m_ppFrames[i];
        delete[] m_ppFrames;
        m_ppFrames = nullptr;
    }
    m_info.nNumFrames = 0;
    return true;
}

void CDibImage::SetFrames(CDibImage** frames, int32_t count) {
    ReleaseFrames();
    m_ppFrames = frames;
    m_info.nNumFrames = frames ? count : 0;
}

CDibImage* CDibImage::Frame(int32_t i) const {
    if (!m_ppFrames || i < 0 || i >= m_info.nNumFrames)
        return nullptr;
    return m_ppFrames[i];
}

void CDibImage::AttachShared(CDibImage* source) {
    if (!source)
        return;
    m_head = source->m_head;
    m_info = source->m_info;
    m_dib = source->m_dib;
    m_selection = source->m_selection;
    m_alpha = source->m_alpha;
    m_ppLayers = source->m_ppLayers;
    m_ppFrames = source->m_ppFrames;
    m_info.pOwner = source;
}

bool CDibImage::CopyFrom(const CDibImage& source) {
    if (IsShared())
        return false; // the blocks belong to the owner
    ReleaseData();
    if (source.IsShared()) {
        ReleaseFrames();
        AttachShared(source.m_info.pOwner);
        return true;
    }
    // This image keeps its own frames; their count must stay with them.
    int32_t frames = m_info.nNumFrames;
    m_info = source.m_info;
    m_info.pOwner = nullptr;
    m_info.pImage = nullptr;
    m_info.nNumLayers = 0;
    m_info.nNumFrames = frames;
    m_head = source.m_head;
    if (!source.m_dib)
        return true;
    if (!Create(source.Width(), source.Height(), source.BitsPerPixel(), source.Type()))
        return false;
    std::memcpy(m_dib, source.m_dib, source.DibBlockSize());
    m_info.pImage = m_dib + sizeof(BITMAPINFOHEADER) + PaletteBytes();
    if (source.m_selection) {
        m_selection = static_cast<uint8_t*>(std::malloc(PlaneSize()));
        if (m_selection)
            std::memcpy(m_selection, source.m_selection, PlaneSize());
    }
    if (source.m_alpha) {
        m_alpha = static_cast<uint8_t*>(std::malloc(PlaneSize()));
        if (m_alpha)
            std::memcpy(m_alpha, source.m_alpha, PlaneSize());
    }
    std::memcpy(m_info.rSelectionBox, source.m_info.rSelectionBox, sizeof m_info.rSelectionBox);
    return true;
}

bool CDibImage::TakeOver(CDibImage& source) {
    if (!ReleaseData())
        return false;
    // Frames go with this image's own count, before the source's info block replaces it.
    ReleaseFrames();
    m_head = source.m_head;
    m_info = source.m_info;
    m_dib = source.m_dib;
    m_selection = source.m_selection;
    m_alpha = source.m_alpha;
    m_ppLayers = source.m_ppLayers;
    m_ppFrames = source.m_ppFrames;
    if (!m_ppFrames)
        m_info.nNumFrames = 0;
    std::memset(&source.m_head, 0, sizeof source.m_head);
    std::memset(&source.m_info, 0, sizeof source.m_info);
    source.m_dib = nullptr;
    source.m_selection = nullptr;
    source.m_alpha = nullptr;
    source.m_ppLayers = nullptr;
    source.m_ppFrames = nullptr;
    return true;
}

void CDibImage::CopyInfoIfEmpty(const CDibImage& source) {
    if (!m_dib) {
        m_info = source.m_info;
        m_info.pOwner = nullptr;
    }
}

uint8_t* CDibImage::RowPointer(uint32_t row) const {
    if (!m_dib || !m_info.pImage || row >= Height())
        return nullptr;
    return m_info.pImage + static_cast<size_t>(row) * m_info.dwEffWidth;
}

void CDibImage::SwapHeaderBytes(BITMAPINFOHEADER& header) const {
    if (m_info.bLittleEndianHost)
        return;
    SwapField(header.biSize);
    SwapField(header.biWidth);
    SwapField(header.biHeight);
    header.biPlanes = Swap16(header.biPlanes);
    header.biBitCount = Swap16(header.biBitCount);
    SwapField(header.biCompression);
    SwapField(header.biSizeImage);
    SwapField(header.biXPelsPerMeter);
    SwapField(header.biYPelsPerMeter);
    SwapField(header.biClrUsed);
    SwapField(header.biClrImportant);
}

uint32_t CDibImage::TypeToOptionIndex(uint32_t typeId) {
    if (typeId <= 15)
        return typeId;
    if (typeId >= 17 && typeId <= 20)
        return typeId - 1;
    return 0;
}

void CDibImage::SetCodecOption(uint32_t typeId, uint32_t option) {
    m_info.dwCodecOpt[TypeToOptionIndex(typeId)] = option;
}

uint32_t CDibImage::CodecOption(uint32_t typeId) const {
    uint32_t index = TypeToOptionIndex(typeId);
    if (index == 0)
        index = TypeToOptionIndex(m_info.dwType);
    return m_info.dwCodecOpt[index];
}

bool CDibImage::CreateAlpha() {
    if (!m_dib)
        return false;
    if (!m_alpha) {
        m_alpha = static_cast<uint8_t*>(std::malloc(PlaneSize()));
        if (!m_alpha)
            return false;
    }
    std::memset(m_alpha, m_info.nAlphaMax, PlaneSize());
    return true;
}

uint8_t CDibImage::AlphaAt(uint32_t x, uint32_t y) const {
    if (!m_alpha || x >= Width() || y >= Height())
        return m_info.nAlphaMax;
    return m_alpha[static_cast<size_t>(y) * Width() + x];
}

void CDibImage::SetAlphaAt(uint32_t x, uint32_t y, uint8_t value) {
    if (m_alpha && x < Width() && y < Height())
        m_alpha[static_cast<size_t>(y) * Width() + x] = value;
}
