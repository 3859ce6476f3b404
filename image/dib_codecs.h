#pragma once

#include <cstring>

#include "image/dib_image.h"
#include "image/dib_view.h"

// The encoders. Each is made for one picture, which it reads through a read-only view, and runs
// once; a failure leaves its reason in the encoder's last error.
class DibCodec {
public:
    explicit DibCodec(const DibView& picture) : m_picture(picture) {}
    virtual ~DibCodec() = default;
    DibCodec(const DibCodec&) = delete;
    DibCodec& operator=(const DibCodec&) = delete;

    const char* LastError() const { return m_lastError; }

protected:
    // An encoder's first check: a stream to write to and a picture to write; otherwise false with
    // the last error set.
    bool CanEncodeTo(const CDibStream* stream) {
        if (!stream) {
            SetLastError("null file handler");
            return false;
        }
        if (!m_picture.IsValid()) {
            SetLastError("null image!!!");
            return false;
        }
        return true;
    }

    void SetLastError(const char* message) {
        std::strncpy(m_lastError, message, sizeof m_lastError - 1);
        m_lastError[sizeof m_lastError - 1] = '\0';
    }

    const DibView m_picture;

private:
    char m_lastError[256] = {};
};

class CDibImageBMP : public DibCodec {
public:
    explicit CDibImageBMP(const DibView& picture) : DibCodec(picture) {}
    bool Encode(CDibStream* stream);
};

class CDibImagePNG : public DibCodec {
public:
    explicit CDibImagePNG(const DibView& picture) : DibCodec(picture) {}
    bool Encode(CDibStream* stream);
};

class CDibImageGIF : public DibCodec {
public:
    explicit CDibImageGIF(const DibView& picture);
    ~CDibImageGIF() override;
    bool Encode(CDibStream* stream);
    void SetLoops(int32_t loops) { m_loops = loops; }
    void SetDisposalMethod(uint8_t method) { m_disposal = method; }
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
    uint8_t m_disposal; // the picture's own disposal method unless set
};

class CDibImageJPG : public DibCodec {
public:
    explicit CDibImageJPG(const DibView& picture) : DibCodec(picture) {}
    bool Encode(CDibStream* stream);
    uint8_t m_smoothing = 0; // used with option 0x40; nothing sets it
};

class CDibImageICO : public DibCodec {
public:
    explicit CDibImageICO(const DibView& picture) : DibCodec(picture) {}
    bool Encode(CDibStream* stream);
    uint32_t NextOffset() const { return m_nextOffset; }

private:
    uint32_t m_nextOffset = 0;
};

class CDibImageTIF : public DibCodec {
public:
    explicit CDibImageTIF(const DibView& picture) : DibCodec(picture) {}
    ~CDibImageTIF() override;
    bool Encode(CDibStream* stream);

private:
    bool EncodePage(void* tif, int page);
    void* m_tif = nullptr;
    bool m_multiPage = false;
    int m_pages = 0;
};

class CDibImageTGA : public DibCodec {
public:
    explicit CDibImageTGA(const DibView& picture) : DibCodec(picture) {}
    bool Encode(CDibStream* stream);
};

class CDibImagePCX : public DibCodec {
public:
    explicit CDibImagePCX(const DibView& picture) : DibCodec(picture) {}
    bool Encode(CDibStream* stream);
};

class CDibImageWBMP : public DibCodec {
public:
    explicit CDibImageWBMP(const DibView& picture) : DibCodec(picture) {}
    bool Encode(CDibStream* stream);
};

// The JPEG 2000 family and the simple formats JasPer also wrote ("pgx", "pnm", "ras").
class CDibImageJAS : public DibCodec {
public:
    explicit CDibImageJAS(const DibView& picture) : DibCodec(picture) {}
    bool Encode(CDibStream* stream, uint32_t typeId);

private:
    bool EncodeJpeg2000(CDibStream* stream, bool fileFormat, bool grey);
    bool EncodePgx(CDibStream* stream);
    bool EncodePnm(CDibStream* stream, bool grey);
    bool EncodeRas(CDibStream* stream, bool grey);
};

class CDibImageMNG : public DibCodec {
public:
    explicit CDibImageMNG(const DibView& picture) : DibCodec(picture) {}
    ~CDibImageMNG() override;
    bool Encode(CDibStream* stream);

private:
    void* m_handle = nullptr;
    uint8_t* m_pixels = nullptr;
};

class CDibImageSKA : public DibCodec {
public:
    explicit CDibImageSKA(const DibView& picture) : DibCodec(picture) {}
    bool Encode(CDibStream* stream);
};
