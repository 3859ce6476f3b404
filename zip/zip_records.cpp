#include "zip/zip_records.h"

namespace {

constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint32_t kDeferred32 = 0xFFFFFFFF;
constexpr uint16_t kDeferred16 = 0xFFFF;

// Reads the next 8-byte field of a Zip64 extra block into *value when `deferred`.
bool TakeZip64Field(bool deferred, const uint8_t* block, size_t size, size_t* at, uint64_t* value) {
    if (!deferred)
        return true;
    if (!block || *at + 8 > size)
        return false;
    *value = ZipGet64(block + *at);
    *at += 8;
    return true;
}

} // namespace

ZipDirectoryEnd ZipParseEndRecord(const uint8_t* p) {
    ZipDirectoryEnd end;
    end.disk = ZipGet16(p + 4);
    end.directoryDisk = ZipGet16(p + 6);
    end.entriesHere = ZipGet16(p + 8);
    end.entries = ZipGet16(p + 10);
    end.size = ZipGet32(p + 12);
    end.offset = ZipGet32(p + 16);
    return end;
}

bool ZipEndRecordDefers(const ZipDirectoryEnd& end) {
    return end.disk == kDeferred16 || end.directoryDisk == kDeferred16 ||
           end.entriesHere == kDeferred16 || end.entries == kDeferred16 ||
           end.size == kDeferred32 || end.offset == kDeferred32;
}

bool ZipParseZip64Locator(const uint8_t* p, ZipZip64Locator* locator) {
    if (ZipGet32(p) != kZip64LocatorSignature)
        return false;
    locator->endDisk = ZipGet32(p + 4);
    locator->endOffset = ZipGet64(p + 8);
    locator->disks = ZipGet32(p + 16);
    return true;
}

bool ZipParseZip64End(const uint8_t* p, uint64_t room, ZipDirectoryEnd* end) {
    if (room < kZip64EndSize || ZipGet32(p) != kZip64EndSignature)
        return false;
    uint64_t recordSize = ZipGet64(p + 4); // what follows this field
    if (recordSize < kZip64EndSize - 12 || recordSize > room - 12)
        return false;
    end->disk = ZipGet32(p + 16);
    end->directoryDisk = ZipGet32(p + 20);
    end->entriesHere = ZipGet64(p + 24);
    end->entries = ZipGet64(p + 32);
    end->size = ZipGet64(p + 40);
    end->offset = ZipGet64(p + 48);
    return true;
}

const uint8_t* ZipFindExtraBlock(const uint8_t* extra, size_t length, uint16_t id, size_t* size) {
    size_t off = 0;
    while (off + 4 <= length) {
        uint16_t blockId = ZipGet16(extra + off);
        size_t blockSize = ZipGet16(extra + off + 2);
        if (off + 4 + blockSize > length)
            return nullptr;
        if (blockId == id) {
            *size = blockSize;
            return extra + off + 4;
        }
        off += 4 + blockSize;
    }
    return nullptr;
}

ZipResult ZipParseCentralHeader(const uint8_t* p, size_t n, ZipCentralHeader* c) {
    if (n < kZipCentralSize || ZipGet32(p) != kZipCentralSignature)
        return ZipErrCorrupt;
    c->versionMadeBy = ZipGet16(p + 4);
    c->versionNeeded = ZipGet16(p + 6);
    c->flags = ZipGet16(p + 8);
    c->method = ZipGet16(p + 10);
    c->dosDateTime = ZipGet32(p + 12);
    c->crc = ZipGet32(p + 16);
    uint32_t comp = ZipGet32(p + 20), unc = ZipGet32(p + 24), local = ZipGet32(p + 42);
    c->nameLength = ZipGet16(p + 28);
    c->extraLength = ZipGet16(p + 30);
    c->commentLength = ZipGet16(p + 32);
    c->externalAttr = ZipGet32(p + 38);
    if (kZipCentralSize + c->nameLength + c->extraLength > n)
        return ZipErrCorrupt;
    c->name.assign(reinterpret_cast<const char*>(p + kZipCentralSize), c->nameLength);
    c->compSize = comp;
    c->uncSize = unc;
    c->localOffset = local;
    if (comp != kDeferred32 && unc != kDeferred32 && local != kDeferred32)
        return ZipOk;
    // The Zip64 block holds, in this order, each field the header marks as deferred.
    size_t size = 0;
    const uint8_t* block = ZipFindExtraBlock(p + kZipCentralSize + c->nameLength, c->extraLength,
                                             kZip64ExtraId, &size);
    size_t at = 0;
    if (!TakeZip64Field(unc == kDeferred32, block, size, &at, &c->uncSize) ||
        !TakeZip64Field(comp == kDeferred32, block, size, &at, &c->compSize) ||
        !TakeZip64Field(local == kDeferred32, block, size, &at, &c->localOffset))
        return ZipErrCorrupt;
    return ZipOk;
}

bool ZipLocalSizes(const uint8_t* header, const uint8_t* extra, size_t extraLength,
                   uint64_t* compSize, uint64_t* uncSize) {
    uint32_t comp = ZipGet32(header + 18), unc = ZipGet32(header + 22);
    *compSize = comp;
    *uncSize = unc;
    if (comp != kDeferred32 && unc != kDeferred32)
        return true;
    size_t size = 0;
    const uint8_t* block = ZipFindExtraBlock(extra, extraLength, kZip64ExtraId, &size);
    if (!block)
        return false;
    // A local Zip64 block holds both sizes; a short one only the deferred ones.
    if (size >= 16) {
        if (unc == kDeferred32)
            *uncSize = ZipGet64(block);
        if (comp == kDeferred32)
            *compSize = ZipGet64(block + 8);
        return true;
    }
    size_t at = 0;
    return TakeZip64Field(unc == kDeferred32, block, size, &at, uncSize) &&
           TakeZip64Field(comp == kDeferred32, block, size, &at, compSize);
}
