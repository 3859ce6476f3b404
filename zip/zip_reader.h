#pragma once

// The object behind a reader handle: finds the end record, walks the central directory, describes
// entries and extracts them (raw inflate by zlib) to files below a base folder, to a descriptor
// or into memory.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zip/zip.h"
#include "zip/zip_copy.h"

struct ZipCentralHeader;
struct ZipDirectoryEnd;

class ZipReader {
public:
    ZipReader();
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    ZipResult Open(const std::string& path);
    ZipResult OpenMemory(const void* data, size_t length);
    void SetBaseDir(const std::string& folder);
    ZipResult GetItem(int index, ZipEntry* entry);
    // The entry as its central header alone describes it (times from the DOS field): its local
    // header is not read, so an entry whose headers disagree can still be told apart.
    ZipResult GetCentralItem(int index, ZipEntry* entry);
    ZipResult UnzipToFile(int index, const std::string& targetPath);
    ZipResult UnzipToMemory(int index, void* buffer, uint32_t length);
    ZipResult UnzipToHandle(int index, int fd);
    // What a compressed copy of the entry keeps.
    ZipResult RawEntry(int index, ZipRawEntry* raw);
    // Hands the entry's compressed bytes to `sink`, checking their inflated size and CRC on the
    // way with a small buffer.
    ZipResult CopyCompressed(int index, const ZipRawSink& sink);
    ZipResult Close();

private:
    struct Item;
    struct ReadState;

    ZipResult OpenArchive();
    ZipResult FindEndRecord(ZipDirectoryEnd* end);
    ZipResult ReadZip64End(ZipDirectoryEnd* end, uint64_t* directoryEnd);
    ZipResult WalkDirectory(uint64_t entries);
    ZipResult CheckOverlaps();
    bool ReadAt(uint64_t offset, void* buffer, size_t n) const;
    // n bytes at offset, valid until the next call; null beyond the end.
    const uint8_t* Peek(uint64_t offset, size_t n);
    ZipResult ReadCentral(int index, ZipCentralHeader& central);
    ZipResult DescribeCentral(int index, ZipCentralHeader& central, Item& item);
    ZipResult Describe(int index);
    ZipResult OpenEntry(int index);
    // Delivers up to n bytes of the open entry; *done is set once every byte was delivered.
    ZipResult ReadEntry(uint8_t* buffer, size_t n, size_t* got, bool* done);
    void CloseEntry();
    ZipResult CopyEntryToFd(int fd);
    ZipResult CheckPiece(const uint8_t* data, size_t n);
    ZipResult OpenFolder(const std::string& relative, int* folderFd);
    void CloseFolder();

    int m_fd = -1;
    const uint8_t* m_mem = nullptr;
    uint64_t m_size = 0;
    bool m_open = false;
    int m_count = 0;
    uint64_t m_endPos = 0;
    uint64_t m_cdOffset = 0;
    uint64_t m_cdSize = 0;
    uint64_t m_bytesBefore = 0;
    std::vector<uint64_t> m_positions; // of every central header
    std::vector<uint8_t> m_peek;       // a window of the file for reading headers
    uint64_t m_peekStart = 0;
    ZipResult m_refused = ZipOk; // set when no entry of the archive may be read
    std::unique_ptr<Item> m_cached;
    int m_cachedIndex = -1;
    std::unique_ptr<ReadState> m_read;
    int m_currentIndex = -1; // the entry open for memory extraction
    std::string m_baseDir;
    std::vector<uint8_t> m_extractBuffer;
    int m_folderFd = -1;      // the folder the last file went to, kept open
    std::string m_folderPath; // its path below the base folder
};
