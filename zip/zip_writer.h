#pragma once

// The object behind a writer handle: local headers, entry data (deflated or stored), then the
// central directory and the end record.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zip/zip.h"
#include "zip/zip_copy.h"

class ZipDeflateState;

struct ZipHeaderInfo {
    uint16_t versionMadeBy = 0x0B17;
    uint16_t versionNeeded = 20;
    uint16_t flags = 0x0008;
    uint16_t method = 8;
    uint32_t dosDateTime = 0;
    uint32_t crc = 0;
    uint32_t compSize = 0;
    uint32_t uncSize = 0;
    uint16_t localFlags = 0x0008;
    uint32_t externalAttr = 0;
    uint32_t localOffset = 0;
    std::string name;
    uint8_t localExtra[17] = {};
    uint8_t centralExtra[9] = {};
};

// Where an entry's bytes come from.
struct ZipSource {
    enum Kind { File, Handle, Memory, Folder } kind = Memory;
    std::string path;              // File
    int fd = -1;                   // Handle (and File once opened)
    const uint8_t* data = nullptr; // Memory
    uint64_t length = 0;           // Memory
};

class ZipWriter {
public:
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    ZipResult Create(const void* target, uint32_t length, int kind);
    ZipResult Add(const ZipName& name, const ZipSource& source);
    // An entry whose compressed bytes `copy` hands over as they are; times are now.
    ZipResult AddRaw(const ZipName& name, const ZipRawEntry& raw,
                     const std::function<ZipResult(const ZipRawSink&)>& copy);
    ZipResult GetMemory(void** buffer, uint32_t* length);
    ZipResult Close();

private:
    struct OpenSource;

    bool Write(const void* data, size_t n);
    bool Seek(uint64_t position);
    ZipResult OpenSourceFor(const ZipSource& source, OpenSource& src);
    long ReadSource(OpenSource& src, uint8_t* buffer, size_t n);
    ZipResult Deflate(OpenSource& src, ZipHeaderInfo& info);
    ZipResult Store(OpenSource& src, ZipHeaderInfo& info);
    bool WriteLocalHeader(const ZipHeaderInfo& info);
    ZipResult Abandon(uint64_t entryStart, ZipResult result);
    ZipResult WriteCentralDirectory();

    static long ReadCallback(void* context, uint8_t* buffer, size_t n);
    static bool FlushCallback(void* context, const uint8_t* data, size_t n);

    int m_fd = -1;
    bool m_closeOutput = false;
    bool m_mapped = false;
    uint64_t m_baseOffset = 0;
    ZipResult m_lastError = ZipOk;
    uint64_t m_written = 0;
    bool m_canSeek = false;
    uint8_t* m_memBase = nullptr;
    uint64_t m_memPos = 0;
    uint64_t m_memSize = 0;
    bool m_ended = false;
    ZipResult m_endResult = ZipOk;
    bool m_inUse = false;
    std::unique_ptr<ZipDeflateState> m_deflate;
    std::vector<uint8_t> m_buffer;
    std::vector<ZipHeaderInfo> m_headers;
    OpenSource* m_current = nullptr; // the source the encoder reads from
};
