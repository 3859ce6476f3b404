#pragma once

#include <cstddef>
#include <cstdint>

#include "image/dib_stream.h"

// Little-endian field writer that remembers whether any write fell short.
class DibWriter {
public:
    explicit DibWriter(CDibStream* stream) : m_stream(stream) {}
    void Bytes(const void* data, size_t length) {
        if (!m_ok || length == 0)
            return; // nothing more after a short write
        if (m_stream->Write(data, 1, length) != length)
            m_ok = false;
    }
    void U8(uint8_t v) { Bytes(&v, 1); }
    void Le16(uint16_t v) {
        uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        Bytes(b, 2);
    }
    void Le32(uint32_t v) {
        uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
        Bytes(b, 4);
    }
    void Fill(uint8_t v, size_t count) {
        for (size_t i = 0; i < count; i++)
            U8(v);
    }
    bool Ok() const { return m_ok; }

private:
    CDibStream* m_stream;
    bool m_ok = true;
};
