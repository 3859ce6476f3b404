#pragma once

// What the reader keeps about the entry it described last and the entry open for reading; shared
// by the reader's describing and extracting halves.

#include <cstdint>
#include <string>
#include <vector>
#include <zlib.h>

#include "zip/zip.h"
#include "zip/zip_reader.h"

constexpr size_t kZipReadChunk = 0x10000; // compressed input read at a time

struct ZipReader::Item {
    ZipEntry entry;
    std::string storedName; // as the central directory holds it, before the cleaning
    uint64_t dataOffset = 0;
    uint16_t method = 0;
    uint16_t flags = 0;
    uint32_t crc = 0;
    uint32_t compSize = 0;
    uint32_t uncSize = 0;
    bool executable = false;
};

struct ZipReader::ReadState {
    z_stream z{};
    bool inflating = false;
    std::vector<uint8_t> input = std::vector<uint8_t>(kZipReadChunk);
    uint64_t dataPos = 0;
    uint64_t compLeft = 0;
    uint64_t uncLeft = 0;
    uint32_t crc = 0;
    uint32_t expectedCrc = 0;
    uint16_t method = 0;
    bool streamEnded = false;

    ~ReadState() {
        if (inflating)
            inflateEnd(&z);
    }
};
