#pragma once

// Copying entries from an open archive into one being written in their compressed form, for the
// routines that rewrite an archive: no inflate and deflate when the data does not change.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "zip/zip.h"

// What the copy of an entry keeps from the original.
struct ZipRawEntry {
    uint16_t method = 0;
    uint16_t levelFlags = 0; // the deflate option bits (1 and 2) of the original
    uint32_t crc = 0;
    uint32_t compSize = 0;
    uint32_t uncSize = 0;
    bool folder = false;
};

// Takes the compressed bytes in order; false stops the copy.
using ZipRawSink = std::function<bool(const uint8_t* data, size_t n)>;

// Describes entry `index` from its central header alone, without reading its local header, so
// that choosing which entries a rewrite drops never fails on an entry it drops.
ZipResult ZipDescribeCentral(ZipHandle* reader, int index, ZipEntry* entry);

// Copies entry `index` of `reader` into `writer` under `name`. The data is inflated alongside
// into a small buffer to check its size and CRC, so memory stays bounded whatever the entry
// declares. A `utf8Name` that is not plain ASCII is marked as UTF-8 (flag bit 11).
ZipResult ZipCopyEntry(ZipHandle* reader, int index, ZipHandle* writer, const std::string& name,
                       bool utf8Name);
