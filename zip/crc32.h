#pragma once

#include <cstddef>
#include <cstdint>

// The zip format's CRC-32 (reflected polynomial 0xEDB88320). Pass the previous result to go on;
// start with 0.
uint32_t ZipCrc32(uint32_t crc, const void* data, size_t length);
