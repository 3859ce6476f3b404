#pragma once

// The records an archive is read through: the end record with its Zip64 locator and Zip64 end
// record, central and local headers, and the blocks of extra fields. Only parsing of bytes
// already read; the reader does the reading.

#include <cstddef>
#include <cstdint>
#include <string>

#include "zip/zip.h"

constexpr size_t kZipEndRecordSize = 22;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndSize = 56; // without extensible data
constexpr size_t kZipCentralSize = 46;
constexpr size_t kZipLocalSize = 30;

constexpr uint32_t kZipEndSignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZipCentralSignature = 0x02014b50;
constexpr uint32_t kZipLocalSignature = 0x04034b50;

inline uint16_t ZipGet16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t ZipGet32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t ZipGet64(const uint8_t* p) {
    return ZipGet32(p) | static_cast<uint64_t>(ZipGet32(p + 4)) << 32;
}

// Where the central directory lies and how many entries it claims, from the end record or, when
// the archive has one, its Zip64 end record.
struct ZipDirectoryEnd {
    uint32_t disk = 0;          // this disk's number
    uint32_t directoryDisk = 0; // the disk the directory starts on
    uint64_t entriesHere = 0;
    uint64_t entries = 0;
    uint64_t size = 0;   // of the central directory
    uint64_t offset = 0; // of the central directory, as the archive states it
};

// The 22-byte end record at p.
ZipDirectoryEnd ZipParseEndRecord(const uint8_t* p);
// Whether a field of the end record says the real value is in the Zip64 end record.
bool ZipEndRecordDefers(const ZipDirectoryEnd& end);

struct ZipZip64Locator {
    uint32_t endDisk = 0;
    uint64_t endOffset = 0; // of the Zip64 end record, as the archive states it
    uint32_t disks = 0;
};

// False unless the 20 bytes at p are a Zip64 end locator.
bool ZipParseZip64Locator(const uint8_t* p, ZipZip64Locator* locator);
// False unless the 56 bytes at p begin a Zip64 end record of at most `room` bytes.
bool ZipParseZip64End(const uint8_t* p, uint64_t room, ZipDirectoryEnd* end);

// A central header with the Zip64 extra field applied: sizes and offset are the real ones.
struct ZipCentralHeader {
    uint16_t versionMadeBy = 0, versionNeeded = 0, flags = 0, method = 0;
    uint32_t dosDateTime = 0, crc = 0;
    uint64_t compSize = 0, uncSize = 0, localOffset = 0;
    uint16_t nameLength = 0, extraLength = 0, commentLength = 0;
    uint32_t externalAttr = 0;
    std::string name;
};

// Parses the central header whose fixed part, name and extra field are the n bytes at p
// (n >= 46 + name + extra). ZipErrCorrupt when the signature is wrong or a Zip64 field the header
// defers to is missing.
ZipResult ZipParseCentralHeader(const uint8_t* p, size_t n, ZipCentralHeader* header);

// The sizes a local header states: its own fields, or those of its Zip64 extra field when they
// say 0xFFFFFFFF. False when such a field is missing.
bool ZipLocalSizes(const uint8_t* header, const uint8_t* extra, size_t extraLength,
                   uint64_t* compSize, uint64_t* uncSize);

// The data of the first extra block with `id`, or null; *size gets its length.
const uint8_t* ZipFindExtraBlock(const uint8_t* extra, size_t length, uint16_t id, size_t* size);
