#pragma once

// Compiled chunks as they travel to the device: transcoded to 4-byte size_t (the agent on the
// device is a 32-bit process), then every byte scrambled by its offset in the file. The IDE and
// the stand-in agent share these values; the agent on the device uses the same ones.
//
//   offset 0:  b XOR kChunkMask
//   offset p:  NOT(b XOR kChunkKey[p % 5])
//
// Both rules are their own inverse.

#include "protocol/chunk_format.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr std::uint8_t kChunkMask = 0xA7;
constexpr std::uint8_t kChunkKey[5] = {0x3C, 0x91, 0x5E, 0xD2, 0x68};
constexpr int kDeviceSizeT = 4;

inline std::uint8_t ScrambleChunkByte(std::uint8_t b, std::uint64_t offset) {
    if (offset == 0)
        return b ^ kChunkMask;
    return static_cast<std::uint8_t>(~(b ^ kChunkKey[offset % 5]));
}

inline std::uint8_t UnscrambleChunkByte(std::uint8_t b, std::uint64_t offset) {
    return ScrambleChunkByte(b, offset);
}

// Scrambles n bytes that start at file offset `offset`.
inline void ScrambleChunkBytes(char* data, std::size_t n, std::uint64_t offset) {
    for (std::size_t i = 0; i < n; ++i)
        data[i] =
            static_cast<char>(ScrambleChunkByte(static_cast<std::uint8_t>(data[i]), offset + i));
}

inline void UnscrambleChunkBytes(char* data, std::size_t n, std::uint64_t offset) {
    ScrambleChunkBytes(data, n, offset);
}

// A chunk dumped by this process's Lua -> the device form (4-byte size_t, scrambled from
// offset 0). False with a reason when the chunk is malformed.
inline bool EncodeDeviceChunk(std::string_view native, std::string* out, std::string* error) {
    if (!TranscodeChunk(native, kDeviceSizeT, out, error))
        return false;
    ScrambleChunkBytes(out->data(), out->size(), 0);
    return true;
}

// The device form -> a chunk that this process's Lua loads (its own size_t width). False with a
// reason when the bytes do not unscramble to a Lua 5.3 chunk.
inline bool DecodeDeviceChunk(std::string_view scrambled, std::string* out, std::string* error) {
    std::string plain(scrambled);
    UnscrambleChunkBytes(plain.data(), plain.size(), 0);
    return TranscodeChunk(plain, static_cast<int>(sizeof(std::size_t)), out, error);
}
