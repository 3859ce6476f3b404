#pragma once

// The encoder's bit writer: codes go into a 64-bit buffer, least significant bit first, and out in
// whole bytes through the caller's output buffer, which is handed to the flush callback whenever
// it runs out of room.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zipdeflate {

class BitWriter {
public:
    // Takes compressed bytes; false fails the entry.
    using FlushFn = bool (*)(void* context, const uint8_t* data, size_t n);

    void Reset(FlushFn flush, void* context, uint8_t* out, size_t outSize) {
        m_flush = flush;
        m_context = context;
        m_out = out;
        m_outSize = outSize;
        m_outPos = 0;
        m_written = 0;
        m_bitBuf = 0;
        m_bitCount = 0;
        m_failed = false;
    }

    // Bytes handed to the flush callback so far.
    uint64_t written() const { return m_written; }
    // Whether the flush callback refused bytes.
    bool failed() const { return m_failed; }

    // Hands the output buffer's bytes to the flush callback.
    void FlushOut() {
        if (m_outPos == 0)
            return;
        if (!m_failed && !m_flush(m_context, m_out, m_outPos))
            m_failed = true;
        m_written += m_outPos;
        m_outPos = 0;
    }

    void PutByte(uint8_t b) {
        if (m_outPos == m_outSize)
            FlushOut();
        m_out[m_outPos++] = b;
    }

    // Writes `length` bits of `value`, four whole bytes at a time.
    void SendBits(unsigned value, int length) {
        m_bitBuf |= static_cast<uint64_t>(value) << m_bitCount;
        m_bitCount += length;
        if (m_bitCount >= 32) {
            if (m_outPos + 4 > m_outSize)
                FlushOut();
            uint32_t word = static_cast<uint32_t>(m_bitBuf);
            uint8_t* p = m_out + m_outPos;
            p[0] = static_cast<uint8_t>(word);
            p[1] = static_cast<uint8_t>(word >> 8);
            p[2] = static_cast<uint8_t>(word >> 16);
            p[3] = static_cast<uint8_t>(word >> 24);
            m_outPos += 4;
            m_bitBuf >>= 32;
            m_bitCount -= 32;
        }
    }

    // Adds bits to the buffer without writing any out: the caller keeps the count under 64.
    void AddBits(uint64_t value, int length) {
        m_bitBuf |= value << m_bitCount;
        m_bitCount += length;
    }

    // Writes out the buffer's whole bytes with one 8-byte store, leaving fewer than 8 bits.
    void DrainBits() {
        if (m_outPos + 8 > m_outSize)
            FlushOut();
        uint64_t bytes = m_bitBuf;
        if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
            bytes = __builtin_bswap64(bytes);
        std::memcpy(m_out + m_outPos, &bytes, 8);
        const int whole = m_bitCount >> 3;
        m_outPos += whole;
        m_bitBuf >>= 8 * whole; // whole is 7 at most
        m_bitCount &= 7;
    }

    // Pads the pending bits to a byte boundary and writes them.
    void WindUp() {
        while (m_bitCount > 0) {
            PutByte(static_cast<uint8_t>(m_bitBuf));
            m_bitBuf >>= 8;
            m_bitCount -= 8;
        }
        m_bitBuf = 0;
        m_bitCount = 0;
    }

    // Hands bytes to the flush callback as they are, after everything before them: the data of a
    // stored block, never copied into the output buffer.
    void PassThrough(const uint8_t* data, size_t n) {
        FlushOut();
        if (n != 0 && !m_failed && !m_flush(m_context, data, n))
            m_failed = true;
        m_written += n;
    }

private:
    FlushFn m_flush = nullptr;
    void* m_context = nullptr;
    uint8_t* m_out = nullptr;
    size_t m_outSize = 0;
    size_t m_outPos = 0;
    uint64_t m_written = 0;
    uint64_t m_bitBuf = 0;
    int m_bitCount = 0;
    bool m_failed = false;
};

} // namespace zipdeflate
