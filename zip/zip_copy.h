#pragma once

// Copying entries from an open archive into one being written in their compressed form, for the
// routines that rewrite an archive: no inflate and deflate when the data does not change.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "zip/zip.h"

// An entry name as it goes to the writer.
struct ZipName {
    std::string bytes;
    // Written byte for byte (its separators are already "/", its code page the one to store):
    // no "\" is touched. Otherwise the writer turns separators into "/" (EntryNameWithSlashes).
    bool asStored = false;
    // Marked as UTF-8 (flag bit 11) unless plain ASCII.
    bool utf8 = false;
};

// What the copy of an entry keeps from the original.
struct ZipRawEntry {
    std::string storedName; // the name as the central directory holds it, uncleaned
    bool utf8Name = false;  // marked as UTF-8, or read as UTF-8 (ZipEntry::utf8)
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

// Copies entry `index` of `reader` into `writer` under `rename`, or when that is null under the
// name it has, byte for byte. The data is inflated alongside into a small buffer to check its
// size and CRC, so memory stays bounded whatever the entry declares.
ZipResult ZipCopyEntry(ZipHandle* reader, int index, ZipHandle* writer, const ZipName* rename);

// ZipAddFile and ZipAddDirectory with the name's form given.
ZipResult ZipAddFileNamed(ZipHandle* writer, const ZipName& name, const std::string& sourcePath);
ZipResult ZipAddDirectoryNamed(ZipHandle* writer, const ZipName& name);
