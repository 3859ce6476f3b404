#pragma once

// Zip archives: writing (to a file, a descriptor or memory, deflated by our own encoder) and
// reading (entries described as ZipEntry, extracted with zlib's raw inflate). Every operation is a
// free function over an opaque handle and returns a ZipResult; FormatZipMessage gives its text.

#include <cstdint>
#include <string>

using ZipResult = uint32_t;

constexpr ZipResult ZipOk = 0;
constexpr ZipResult ZipMessageOnly = 0x1;
constexpr ZipResult ZipErrDupHandle = 0x100;
constexpr ZipResult ZipErrOpenFile = 0x200;
constexpr ZipResult ZipErrAlloc = 0x300;
constexpr ZipResult ZipErrWrite = 0x400;
constexpr ZipResult ZipErrNotFound = 0x500;
constexpr ZipResult ZipErrMoreData = 0x600;
constexpr ZipResult ZipErrCorrupt = 0x700;
constexpr ZipResult ZipErrRead = 0x800;
// Damaged data and refused archives: each has a code of its own so callers can tell them apart.
constexpr ZipResult ZipErrCrc = 0x900;        // the extracted bytes do not match the entry's CRC
constexpr ZipResult ZipErrTruncated = 0xA00;  // compressed or stored data ends before the size
constexpr ZipResult ZipErrUnsafePath = 0xB00; // a target that would leave the base folder
constexpr ZipResult ZipErrTooLarge = 0xC00;   // beyond 65535 entries or 4 GiB sizes/offsets
constexpr ZipResult ZipErrOverlap = 0xD00; // entries share bytes with each other or the directory
constexpr ZipResult ZipErrPassword = 0x1000;
constexpr ZipResult ZipMaskGeneral = 0xFF00;
constexpr ZipResult ZipErrArgs = 0x10000;
constexpr ZipResult ZipErrNotMemory = 0x20000;
constexpr ZipResult ZipErrMemSize = 0x30000;
constexpr ZipResult ZipErrFailed = 0x40000;
constexpr ZipResult ZipErrEnded = 0x50000;
constexpr ZipResult ZipErrSizeMismatch = 0x60000;
constexpr ZipResult ZipErrPartial = 0x70000;
constexpr ZipResult ZipErrMode = 0x80000;
constexpr ZipResult ZipMaskCaller = 0xFF0000;
constexpr ZipResult ZipErrNotInit = 0x1000000;
constexpr ZipResult ZipErrSeek = 0x2000000;
constexpr ZipResult ZipErrNoChange = 0x4000000;
constexpr ZipResult ZipErrFlate = 0x5000000;
constexpr ZipResult ZipMaskBug = 0xFF000000;

// The English text of a code; "unknown error" for any value without one.
std::string FormatZipMessage(ZipResult code);

// FILE_ATTRIBUTE_* bits used in entries.
constexpr uint32_t ZipAttrReadOnly = 0x01;
constexpr uint32_t ZipAttrHidden = 0x02;
constexpr uint32_t ZipAttrSystem = 0x04;
constexpr uint32_t ZipAttrDirectory = 0x10;
constexpr uint32_t ZipAttrArchive = 0x20;

// 100 ns intervals since 1601-01-01 UTC (the Windows FILETIME value).
using ZipFileTime = uint64_t;

struct ZipEntry {
    int index = 0;       // the entry's index; for index -1, the number of entries
    char name[260] = {}; // cleaned name, NUL-terminated, in the archive's own code page
    uint32_t attr = 0;   // ZipAttr* bits
    ZipFileTime atime = 0;
    ZipFileTime ctime = 0;
    ZipFileTime mtime = 0;
    uint32_t comp_size = 0;
    uint32_t unc_size = 0;
    // The name is UTF-8: marked so (flag bit 11), or unmarked bytes that read as UTF-8 and are not
    // plain ASCII (Info-ZIP on Linux writes them so). Otherwise the name is GBK.
    bool utf8 = false;
};

struct ZipHandle;

// Handle kinds for ZipCreate.
constexpr int ZipTargetHandle = 1; // target points at an int file descriptor
constexpr int ZipTargetFile = 2;   // target is a NUL-terminated UTF-8 path
constexpr int ZipTargetMemory = 3; // target is a buffer of length bytes, or null

// Writing. Creating gives null on failure.
ZipHandle* ZipCreate(const void* target, uint32_t length, int kind);
ZipHandle* ZipCreateFile(const std::string& path);
// A memory archive of at most length bytes; buffer null maps anonymous memory owned by the handle.
ZipHandle* ZipCreateBuffer(void* buffer, uint32_t length);
// Writes from the descriptor's current position; a pipe gets data descriptors. The descriptor
// stays the caller's.
ZipHandle* ZipCreateHandle(int fd);

ZipResult ZipAddFile(ZipHandle* handle, const std::string& name, const std::string& sourcePath);
ZipResult ZipAddBuffer(ZipHandle* handle, const std::string& name, const void* buffer,
                       uint32_t length);
// Reads the descriptor from its current position to its end; it stays the caller's.
ZipResult ZipAddHandle(ZipHandle* handle, const std::string& name, int fd);
ZipResult ZipAddDirectory(ZipHandle* handle, const std::string& name);
// Ends a memory archive; the buffer stays owned by the handle until ZipClose.
ZipResult ZipGetMemory(ZipHandle* handle, void** buffer, uint32_t* length);
ZipResult ZipClose(ZipHandle* handle);

// Reading. Opening gives null on failure.
ZipHandle* UnzipOpen(const std::string& path);
inline ZipHandle* UnzipOpenFile(const std::string& path) {
    return UnzipOpen(path);
}
// The bytes must stay valid until UnzipClose.
ZipHandle* UnzipOpenBuffer(const void* data, size_t length);
ZipResult UnzipSetBaseDir(ZipHandle* handle, const std::string& folder);
ZipResult UnzipGetItem(ZipHandle* handle, int index, ZipEntry* entry);
// Extracts to base folder + targetPath; the target must stay inside the base folder.
ZipResult UnzipItem(ZipHandle* handle, int index, const std::string& targetPath);
// Extracts into memory; ZipErrMoreData when the buffer filled first (call again for the rest).
ZipResult UnzipItem(ZipHandle* handle, int index, void* buffer, uint32_t length);
ZipResult UnzipItemToHandle(ZipHandle* handle, int index, int fd);
ZipResult UnzipClose(ZipHandle* handle);

// Closes a handle of either kind.
ZipResult ZipCloseHandle(ZipHandle* handle);
