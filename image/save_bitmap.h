#pragma once

#include <cstdint>
#include <string>

// A captured screen picture as the snapshot views hold it: rows top row first, each pixel
// bmBitsPixel / 8 bytes whose first three are blue, green and red (0x00BBGGRR words for 32 bits).
struct DeviceBitmap {
    int32_t bmWidth = 0;
    int32_t bmHeight = 0;
    int32_t bmWidthBytes = 0;  // bytes per row, at least bmWidth * bmBitsPixel / 8
    uint16_t bmBitsPixel = 32; // 24 or 32
    const uint8_t* bmBits = nullptr;
};

// Writes the bitmap as a 24-bit PNG (format 1), JPEG (format 2) or BMP (anything else); the
// number for a file name is DibSnapshotFormatOfPath's (image/dib_formats.h).
bool SaveBitmapAsImage(std::string path, int format, const DeviceBitmap& bitmap);
