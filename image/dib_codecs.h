#pragma once

#include "image/dib_image.h"

// Codec objects: each runs once on a shared view of the image being encoded.

class CDibImageBMP : public CDibImage {
public:
    CDibImageBMP() : CDibImage(DIB_FORMAT_BMP) {}
    bool Encode(CDibStream* stream);
};

class CDibImagePNG : public CDibImage {
public:
    CDibImagePNG() : CDibImage(DIB_FORMAT_PNG) {}
    bool Encode(CDibStream* stream);
};

class CDibImageGIF : public CDibImage {
public:
    CDibImageGIF();
    ~CDibImageGIF() override;
    bool Encode(CDibStream* stream);
    void SetLoops(int32_t loops) { m_loops = loops; }
    void SetDisposalMethod(uint8_t method) { m_info.dispmeth = method; }
    void SetComment(const char* text);

private:
    bool EncodeOne(CDibStream* stream);
    bool EncodeAnimated(CDibStream* stream);
    bool EncodeTrueColour(CDibStream* stream);
    bool WriteResult(bool ok);

    int32_t* m_hashTable = nullptr;  // 5003 slots
    uint16_t* m_codeTable = nullptr; // 5003 slots
    char m_comment[256] = {};
    int32_t m_loops = 0;
};

class CDibImageJPG : public CDibImage {
public:
    CDibImageJPG() : CDibImage(DIB_FORMAT_JPG) {}
    ~CDibImageJPG() override;
    bool Encode(CDibStream* stream);
    uint8_t m_smoothing = 0; // used with option 0x40; nothing sets it
};

class CDibImageICO : public CDibImage {
public:
    CDibImageICO() : CDibImage(DIB_FORMAT_ICO) {}
    bool Encode(CDibStream* stream);
    uint32_t NextOffset() const { return m_nextOffset; }

private:
    uint32_t m_nextOffset = 0;
};

class CDibImageTIF : public CDibImage {
public:
    CDibImageTIF() : CDibImage(DIB_FORMAT_TIF) {}
    ~CDibImageTIF() override;
    bool Encode(CDibStream* stream);

private:
    bool EncodePage(void* tif, int page);
    void* m_tif = nullptr;
    bool m_multiPage = false;
    int m_pages = 0;
};

class CDibImageTGA : public CDibImage {
public:
    CDibImageTGA() : CDibImage(DIB_FORMAT_TGA) {}
    bool Encode(CDibStream* stream);
};

class CDibImagePCX : public CDibImage {
public:
    CDibImagePCX() : CDibImage(DIB_FORMAT_PCX) {}
    bool Encode(CDibStream* stream);
};

class CDibImageWBMP : public CDibImage {
public:
    CDibImageWBMP() : CDibImage(DIB_FORMAT_WBMP) {}
    bool Encode(CDibStream* stream);
};

// The JPEG 2000 family and the simple formats JasPer also wrote ("pgx", "pnm", "ras").
class CDibImageJAS : public CDibImage {
public:
    CDibImageJAS() : CDibImage(DIB_FORMAT_UNKNOWN) {}
    bool Encode(CDibStream* stream, uint32_t typeId);

private:
    bool EncodeJpeg2000(CDibStream* stream, bool fileFormat, bool grey);
    bool EncodePgx(CDibStream* stream);
    bool EncodePnm(CDibStream* stream, bool grey);
    bool EncodeRas(CDibStream* stream, bool grey);
};

class CDibImageMNG : public CDibImage {
public:
    CDibImageMNG() : CDibImage(DIB_FORMAT_MNG) {}
    ~CDibImageMNG() override;
    bool Encode(CDibStream* stream);

private:
    void* m_handle = nullptr;
    uint8_t* m_pixels = nullptr;
};

class CDibImageSKA : public CDibImage {
public:
    CDibImageSKA() : CDibImage(DIB_FORMAT_SKA) {}
    bool Encode(CDibStream* stream);
};

// Codecs that only refuse.
class CDibImageWMF : public CDibImage {
public:
    CDibImageWMF() : CDibImage(DIB_FORMAT_WMF) {}
};
class CDibImageRAW : public CDibImage {
public:
    CDibImageRAW() : CDibImage(DIB_FORMAT_RAW) {}
};
class CDibImagePSD : public CDibImage {
public:
    CDibImagePSD() : CDibImage(DIB_FORMAT_PSD) {}
};
