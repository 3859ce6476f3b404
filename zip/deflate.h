#pragma once

// Raw DEFLATE encoder (RFC 1951) at a fixed level 8: hash chains, lazy matching, and per block
// the cheapest of stored, fixed and dynamic codes.

#include <cstddef>
#include <cstdint>
#include <memory>

class ZipDeflateState {
public:
    // Reads up to n bytes of the source; 0 ends the input, a negative value is a read error.
    using ReadFn = long (*)(void* context, uint8_t* buffer, size_t n);
    // Takes compressed bytes; false fails the entry.
    using FlushFn = bool (*)(void* context, const uint8_t* data, size_t n);

    ZipDeflateState();
    ~ZipDeflateState();
    ZipDeflateState(const ZipDeflateState&) = delete;
    ZipDeflateState& operator=(const ZipDeflateState&) = delete;

    // Compresses one whole source. `output` is the caller's buffer for coded bytes (at least
    // 1 KB). Returns false on a read, flush or consistency failure (see error()).
    bool Compress(ReadFn read, FlushFn flush, void* context, uint8_t* output, size_t outputSize);

    uint64_t compressedBytes() const { return m_compressed; }
    bool readFailed() const { return m_readFailed; }
    // Empty unless a consistency check failed.
    const char* error() const { return m_error; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    uint64_t m_compressed = 0;
    bool m_readFailed = false;
    const char* m_error = "";
};

// The general-purpose flag bit the encoder's level asks for in the entry's header.
constexpr uint16_t ZipDeflateLevelFlag = 0x0002;
