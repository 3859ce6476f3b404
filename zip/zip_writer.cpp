#include "zip/zip_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zip/crc32.h"
#include "zip/deflate.h"
#include "zip/zip_io.h"
#include "zip/zip_names.h"
#include "zip/zip_time.h"

namespace {

constexpr size_t kBufferSize = 0x4000;
constexpr uint64_t kMax32 = 0xFFFFFFFFull;
constexpr size_t kMaxEntries = 0xFFFF;
constexpr size_t kMaxNameLength = 259;
constexpr uint32_t kUnknownSize = 0xFFFFFFFF;

constexpr uint32_t kUnixFile = 0x8000;
constexpr uint32_t kOwnerRead = 0x0100;
constexpr uint32_t kOwnerWrite = 0x0080;
constexpr uint32_t kOwnerExec = 0x0040;
// External attributes of folders and of files whose bytes come from memory.
constexpr uint32_t kFolderAttr = 0x41C00010;
constexpr uint32_t kMemoryFileAttr = 0x80000000;

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void Set32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// The run of fields both headers share, from the version needed to the extra field's length.
void PutSharedHeaderFields(std::vector<uint8_t>& h, const ZipHeaderInfo& info, uint32_t flags,
                           uint32_t extraLength) {
    Put16(h, info.versionNeeded);
    Put16(h, flags);
    Put16(h, info.method);
    Put32(h, info.dosDateTime);
    Put32(h, info.crc);
    Put32(h, info.compSize);
    Put32(h, info.uncSize);
    Put16(h, static_cast<uint32_t>(info.name.size()));
    Put16(h, extraLength);
}

// A Windows executable: "MZ", and a new header at e_lfanew with a known signature.
bool IsExecutableImage(int fd, uint64_t size) {
    if (size <= 40)
        return false;
    uint8_t head[0x40] = {};
    if (pread(fd, head, sizeof head, 0) < 0x40)
        return false;
    if (head[0] != 'M' || head[1] != 'Z')
        return false;
    uint32_t offset = head[0x3C] | head[0x3D] << 8 | head[0x3E] << 16 | uint32_t(head[0x3F]) << 24;
    if (uint64_t(offset) + 52 >= size)
        return false;
    uint8_t sig[4];
    if (pread(fd, sig, 4, offset) != 4)
        return false;
    uint32_t v = sig[0] | sig[1] << 8 | sig[2] << 16 | uint32_t(sig[3]) << 24;
    return v == 0x00004550 || v == 0x0000454E || v == 0x0000454C || v == 0x00005A4D;
}

// The DOS time and the "UT" extra fields (all three times locally, the modification time in the
// central directory).
void SetTimes(ZipHeaderInfo& info, ZipFileTime mtime, ZipFileTime atime, ZipFileTime ctime) {
    info.dosDateTime = ZipDosDateTimeFromUnix(ZipUnixFromFileTime(mtime).tv_sec);
    uint8_t* le = info.localExtra;
    le[0] = 'U', le[1] = 'T', le[2] = 13, le[3] = 0, le[4] = 0x07;
    Set32(le + 5, ZipUtSeconds(mtime));
    Set32(le + 9, ZipUtSeconds(atime));
    Set32(le + 13, ZipUtSeconds(ctime));
    uint8_t* ce = info.centralExtra;
    ce[0] = 'U', ce[1] = 'T', ce[2] = 5, ce[3] = 0, ce[4] = 0x07;
    Set32(ce + 5, ZipUtSeconds(mtime));
}

// The name as stored: "/" separators, a folder's with a trailing "/". Empty when unusable.
std::string StoredName(const ZipName& entryName, bool folder) {
    std::string name = entryName.asStored ? entryName.bytes : EntryNameWithSlashes(entryName.bytes);
    if (name.empty())
        return name;
    if (folder && name.back() != '/')
        name += '/';
    return name.size() > kMaxNameLength ? std::string() : name;
}

bool IsAscii(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Flag bit 11 for a UTF-8 name that is not plain ASCII.
uint16_t NameFlags(const ZipName& entryName, const std::string& stored) {
    return entryName.utf8 && !IsAscii(stored) ? 0x0800 : 0;
}

} // namespace

struct ZipWriter::OpenSource {
    ZipSource::Kind kind = ZipSource::Memory;
    int fd = -1;
    bool closeFd = false;
    const uint8_t* data = nullptr;
    uint64_t length = 0;
    uint64_t position = 0;
    bool seekable = false;
    uint32_t externalAttr = kMemoryFileAttr;
    ZipFileTime mtime = 0, atime = 0, ctime = 0;
    uint32_t announcedSize = kUnknownSize;
    uint64_t bytesRead = 0;
    uint32_t crc = 0;
    bool readError = false;
    bool tooLarge = false;

    ~OpenSource() {
        if (closeFd && fd >= 0)
            ::close(fd);
    }
};

ZipWriter::ZipWriter() = default;

ZipWriter::~ZipWriter() {
    if (m_mapped && m_memBase)
        munmap(m_memBase, m_memSize);
    if (m_closeOutput && m_fd >= 0)
        ::close(m_fd);
}

ZipResult ZipWriter::Create(const void* target, uint32_t length, int kind) {
    if (m_inUse)
        return ZipErrNotInit;
    if (kind == ZipTargetHandle) {
        if (!target)
            return ZipErrArgs;
        m_fd = *static_cast<const int*>(target);
        int flags = fcntl(m_fd, F_GETFL);
        if (flags < 0)
            return ZipErrArgs;
        off_t pos = lseek(m_fd, 0, SEEK_CUR);
        // Every write to a descriptor opened for appending lands at the file's end, wherever
        // it was moved to: headers cannot be rewritten in place, so it is written as a stream
        // (data descriptors), the archive starting at the present end.
        if ((flags & O_APPEND) && pos >= 0) {
            pos = lseek(m_fd, 0, SEEK_END);
            m_canSeek = false;
            m_baseOffset = pos >= 0 ? static_cast<uint64_t>(pos) : 0;
        } else {
            m_canSeek = pos >= 0;
            m_baseOffset = m_canSeek ? static_cast<uint64_t>(pos) : 0;
        }
    } else if (kind == ZipTargetFile) {
        if (!target)
            return ZipErrArgs;
        m_fd = ::open(static_cast<const char*>(target), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                      0666);
        if (m_fd < 0)
            return ZipErrOpenFile;
        m_closeOutput = true;
        m_canSeek = true;
    } else if (kind == ZipTargetMemory) {
        if (length == 0)
            return ZipErrMemSize;
        if (target) {
            m_memBase = static_cast<uint8_t*>(const_cast<void*>(target));
        } else {
            void* p =
                mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                return ZipErrAlloc;
            m_memBase = static_cast<uint8_t*>(p);
            m_mapped = true;
        }
        m_memSize = length;
        m_canSeek = true;
    } else {
        return ZipErrArgs;
    }
    m_inUse = true;
    m_buffer.resize(kBufferSize);
    return ZipOk;
}

bool ZipWriter::Write(const void* data, size_t n) {
    if (m_memBase) {
        // Filling the memory exactly is fine; one byte more is refused whole.
        if (m_memPos + n > m_memSize) {
            if (m_lastError == ZipOk)
                m_lastError = ZipErrMemSize;
            return false;
        }
        std::memcpy(m_memBase + m_memPos, data, n);
        m_memPos += n;
        return true;
    }
    if (m_fd < 0) {
        if (m_lastError == ZipOk)
            m_lastError = ZipErrNotInit;
        return false;
    }
    if (!WriteAllFd(m_fd, static_cast<const uint8_t*>(data), n)) {
        if (m_lastError == ZipOk)
            m_lastError = ZipErrWrite;
        return false;
    }
    return true;
}

bool ZipWriter::Seek(uint64_t position) {
    if (m_memBase) {
        if (position > m_memSize)
            return false;
        m_memPos = position;
        return true;
    }
    return lseek(m_fd, static_cast<off_t>(m_baseOffset + position), SEEK_SET) >= 0;
}

ZipResult ZipWriter::OpenSourceFor(const ZipSource& source, OpenSource& src) {
    src.kind = source.kind;
    ZipFileTime now = ZipFileTimeNow();
    src.mtime = src.atime = src.ctime = now;
    if (source.kind == ZipSource::Folder) {
        src.externalAttr = kFolderAttr;
        src.announcedSize = 0;
        return ZipOk;
    }
    if (source.kind == ZipSource::Memory) {
        if (!source.data)
            return ZipErrArgs;
        if (source.length > kMax32)
            return ZipErrTooLarge;
        src.data = source.data;
        src.length = source.length;
        src.announcedSize = static_cast<uint32_t>(source.length);
        return ZipOk;
    }
    if (source.kind == ZipSource::File) {
        src.fd = ::open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (src.fd < 0)
            return ZipErrOpenFile;
        src.closeFd = true;
    } else {
        src.fd = source.fd;
    }
    off_t start = lseek(src.fd, 0, SEEK_CUR);
    struct stat st {};
    if (start < 0 || fstat(src.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return ZipOk; // read as a stream: size counted, times now, no permission bits
    src.seekable = true;
    uint64_t size = st.st_size > start ? static_cast<uint64_t>(st.st_size - start) : 0;
    if (size > kMax32)
        return ZipErrTooLarge;
    src.announcedSize = static_cast<uint32_t>(size);
    bool readOnly = (st.st_mode & S_IWUSR) == 0;
    bool exec = (st.st_mode & S_IXUSR) != 0 || IsExecutableImage(src.fd, st.st_size);
    uint32_t mode = kUnixFile | kOwnerRead | (readOnly ? 0 : kOwnerWrite) | (exec ? kOwnerExec : 0);
    uint32_t dos = ZipAttrArchive | (readOnly ? ZipAttrReadOnly : 0);
    src.externalAttr = mode << 16 | dos;
    src.mtime = ZipFileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    src.atime = ZipFileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    src.ctime = src.mtime;
    struct statx sx {};
    if (statx(src.fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        src.ctime = ZipFileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    return ZipOk;
}

long ZipWriter::ReadSource(OpenSource& src, uint8_t* buffer, size_t n) {
    long got = 0;
    if (src.kind == ZipSource::Memory) {
        size_t left = static_cast<size_t>(src.length - src.position);
        got = static_cast<long>(std::min(n, left));
        std::memcpy(buffer, src.data + src.position, static_cast<size_t>(got));
        src.position += static_cast<uint64_t>(got);
    } else if (src.kind != ZipSource::Folder) {
        ssize_t r;
        do {
            r = ::read(src.fd, buffer, n);
        } while (r < 0 && errno == EINTR);
        if (r < 0) {
            src.readError = true;
            return -1;
        }
        got = static_cast<long>(r);
    }
    if (src.bytesRead + static_cast<uint64_t>(got) > kMax32) {
        src.tooLarge = true;
        return -1;
    }
    src.crc = ZipCrc32(src.crc, buffer, static_cast<size_t>(got));
    src.bytesRead += static_cast<uint64_t>(got);
    return got;
}

long ZipWriter::ReadCallback(void* context, uint8_t* buffer, size_t n) {
    auto* self = static_cast<ZipWriter*>(context);
    return self->ReadSource(*self->m_current, buffer, n);
}

bool ZipWriter::FlushCallback(void* context, const uint8_t* data, size_t n) {
    return static_cast<ZipWriter*>(context)->Write(data, n);
}

ZipResult ZipWriter::Deflate(OpenSource& src, ZipHeaderInfo& info) {
    if (!m_deflate)
        m_deflate = std::make_unique<ZipDeflateState>();
    info.flags |= ZipDeflateLevelFlag;
    m_current = &src;
    bool ok = m_deflate->Compress(&ZipWriter::ReadCallback, &ZipWriter::FlushCallback, this,
                                  m_buffer.data(), m_buffer.size());
    m_current = nullptr;
    m_written += m_deflate->compressedBytes();
    if (src.tooLarge || m_deflate->compressedBytes() > kMax32)
        return ZipErrTooLarge;
    if (src.readError)
        return ZipErrRead;
    if (!ok)
        return m_lastError != ZipOk ? m_lastError : ZipErrWrite;
    info.compSize = static_cast<uint32_t>(m_deflate->compressedBytes());
    return ZipOk;
}

ZipResult ZipWriter::Store(OpenSource& src, ZipHeaderInfo& info) {
    uint64_t total = 0;
    for (;;) {
        long got = ReadSource(src, m_buffer.data(), m_buffer.size());
        if (got == 0)
            break;
        if (got < 0)
            return src.tooLarge ? ZipErrTooLarge : ZipErrRead;
        if (!Write(m_buffer.data(), static_cast<size_t>(got)))
            return m_lastError;
        total += static_cast<uint64_t>(got);
        m_written += static_cast<uint64_t>(got);
    }
    info.compSize = static_cast<uint32_t>(total);
    return ZipOk;
}

bool ZipWriter::WriteLocalHeader(const ZipHeaderInfo& info) {
    std::vector<uint8_t> h;
    h.reserve(30 + info.name.size() + 17);
    Put32(h, 0x04034b50);
    PutSharedHeaderFields(h, info, info.localFlags, sizeof info.localExtra);
    h.insert(h.end(), info.name.begin(), info.name.end());
    h.insert(h.end(), info.localExtra, info.localExtra + sizeof info.localExtra);
    return Write(h.data(), h.size());
}

ZipResult ZipWriter::Add(const ZipName& entryName, const ZipSource& source) {
    if (m_lastError != ZipOk)
        return ZipErrFailed;
    if (m_ended)
        return ZipErrEnded;
    bool folder = source.kind == ZipSource::Folder;
    std::string name = StoredName(entryName, folder);
    if (name.empty())
        return ZipErrArgs;
    if (m_headers.size() >= kMaxEntries || m_written + m_baseOffset >= kMax32)
        return ZipErrTooLarge;

    OpenSource src;
    if (ZipResult r = OpenSourceFor(source, src); r != ZipOk)
        return r;

    ZipHeaderInfo info;
    info.flags = info.localFlags = static_cast<uint16_t>(NameFlags(entryName, name) | 0x0008);
    info.method = folder || HasStoredSuffix(name) ? 0 : 8;
    info.uncSize = src.announcedSize;
    info.compSize = info.method == 0 && src.announcedSize != kUnknownSize ? src.announcedSize : 0;
    info.externalAttr = src.externalAttr;
    info.localOffset = static_cast<uint32_t>(m_written + m_baseOffset);
    info.name = name;
    SetTimes(info, src.mtime, src.atime, src.ctime);
    const uint16_t firstMethod = info.method;
    const uint32_t firstCompSize = info.compSize;

    const uint64_t entryStart = m_written;
    if (!WriteLocalHeader(info))
        return Abandon(entryStart, m_lastError == ZipErrMemSize ? ZipErrMemSize : ZipErrWrite);
    m_written += 30 + name.size() + sizeof info.localExtra;

    ZipResult result = ZipOk;
    if (folder)
        info.compSize = 0;
    else if (info.method == 8)
        result = Deflate(src, info);
    else
        result = Store(src, info);
    if (result != ZipOk)
        return Abandon(entryStart, result);
    if (m_written + m_baseOffset > kMax32)
        return Abandon(entryStart, ZipErrTooLarge);
    info.uncSize = static_cast<uint32_t>(src.bytesRead);
    info.crc = src.crc;

    if (m_canSeek) {
        info.flags &= ~0x0008;
        info.localFlags = info.flags;
        if (!Seek(entryStart))
            return Abandon(entryStart, ZipErrSeek);
        if (!WriteLocalHeader(info))
            return Abandon(entryStart, ZipErrWrite);
        if (!Seek(m_written))
            return Abandon(entryStart, ZipErrSeek);
    } else {
        if (info.method != firstMethod || (info.method == 0 && info.compSize != firstCompSize))
            return ZipErrNoChange;
        std::vector<uint8_t> d;
        Put32(d, 0x08074b50);
        Put32(d, info.crc);
        Put32(d, info.compSize);
        Put32(d, info.uncSize);
        if (!Write(d.data(), d.size()))
            return ZipErrWrite;
        m_written += d.size();
        info.flags = info.localFlags;
    }
    m_headers.push_back(std::move(info));
    return ZipOk;
}

ZipResult ZipWriter::AddRaw(const ZipName& entryName, const ZipRawEntry& raw,
                            const std::function<ZipResult(const ZipRawSink&)>& copy) {
    if (m_lastError != ZipOk)
        return ZipErrFailed;
    if (m_ended)
        return ZipErrEnded;
    std::string name = StoredName(entryName, raw.folder);
    if (name.empty() || (raw.method != 0 && raw.method != 8))
        return ZipErrArgs;
    if (m_headers.size() >= kMaxEntries || m_written + m_baseOffset >= kMax32)
        return ZipErrTooLarge;

    // Sizes and CRC are known before the data: no data descriptor, even on a pipe.
    ZipHeaderInfo info;
    info.method = raw.method;
    info.flags = static_cast<uint16_t>(raw.levelFlags | NameFlags(entryName, name));
    info.localFlags = info.flags;
    info.crc = raw.crc;
    info.compSize = raw.compSize;
    info.uncSize = raw.uncSize;
    info.externalAttr = raw.folder ? kFolderAttr : kMemoryFileAttr;
    info.localOffset = static_cast<uint32_t>(m_written + m_baseOffset);
    info.name = name;
    ZipFileTime now = ZipFileTimeNow();
    SetTimes(info, now, now, now);
    const uint64_t entryStart = m_written;
    if (!WriteLocalHeader(info))
        return Abandon(entryStart, m_lastError == ZipErrMemSize ? ZipErrMemSize : ZipErrWrite);
    m_written += 30 + name.size() + sizeof info.localExtra;

    uint64_t copied = 0;
    ZipResult r = copy([this, &copied](const uint8_t* data, size_t n) {
        if (!Write(data, n))
            return false;
        copied += n;
        return true;
    });
    m_written += copied;
    if (r == ZipErrWrite && m_lastError != ZipOk)
        r = m_lastError;
    else if (r == ZipOk && copied != raw.compSize)
        r = ZipErrSizeMismatch;
    else if (r == ZipOk && m_written + m_baseOffset > kMax32)
        r = ZipErrTooLarge;
    if (r != ZipOk)
        return Abandon(entryStart, r);
    m_headers.push_back(std::move(info));
    return ZipOk;
}

// Takes back an entry that failed: a target that can seek goes back to the entry's start (a file
// is cut there), so that no reader, not even one that walks the local headers, meets its header
// or partial data. A target that cannot seek keeps them; the central directory never lists the
// entry.
ZipResult ZipWriter::Abandon(uint64_t entryStart, ZipResult result) {
    if (!m_canSeek)
        return result;
    m_written = entryStart;
    if (m_memBase) {
        m_memPos = entryStart;
    } else if (Seek(entryStart)) {
        (void)ftruncate(m_fd, static_cast<off_t>(m_baseOffset + entryStart));
    }
    return result;
}

ZipResult ZipWriter::WriteCentralDirectory() {
    uint64_t start = m_written;
    bool failed = false;
    for (const ZipHeaderInfo& info : m_headers) {
        if (failed)
            continue;
        std::vector<uint8_t> h;
        Put32(h, 0x02014b50);
        Put16(h, info.versionMadeBy);
        PutSharedHeaderFields(h, info, info.flags, sizeof info.centralExtra);
        Put16(h, 0);
        Put16(h, 0);
        Put16(h, 0);
        Put32(h, info.externalAttr);
        Put32(h, info.localOffset);
        h.insert(h.end(), info.name.begin(), info.name.end());
        h.insert(h.end(), info.centralExtra, info.centralExtra + sizeof info.centralExtra);
        if (!Write(h.data(), h.size()))
            failed = true;
        else
            m_written += h.size();
    }
    size_t count = m_headers.size();
    m_headers.clear();
    if (failed)
        return m_lastError == ZipErrMemSize ? ZipErrMemSize : ZipErrWrite;
    uint64_t size = m_written - start;
    if (start + m_baseOffset > kMax32 || size > kMax32)
        return ZipErrTooLarge;
    std::vector<uint8_t> e;
    Put32(e, 0x06054b50);
    Put16(e, 0);
    Put16(e, 0);
    Put16(e, static_cast<uint32_t>(count));
    Put16(e, static_cast<uint32_t>(count));
    Put32(e, static_cast<uint32_t>(size));
    Put32(e, static_cast<uint32_t>(start + m_baseOffset));
    Put16(e, 0);
    if (!Write(e.data(), e.size()))
        return m_lastError == ZipErrMemSize ? ZipErrMemSize : ZipErrWrite;
    m_written += e.size();
    return ZipOk;
}

ZipResult ZipWriter::GetMemory(void** buffer, uint32_t* length) {
    if (!m_memBase)
        return ZipErrNotMemory;
    if (!m_ended) {
        m_endResult = WriteCentralDirectory();
        m_ended = true;
    }
    if (buffer)
        *buffer = m_memBase;
    if (length)
        *length = static_cast<uint32_t>(m_written);
    return m_endResult;
}

ZipResult ZipWriter::Close() {
    if (!m_ended) {
        m_endResult = WriteCentralDirectory();
        m_ended = true;
    }
    if (m_mapped && m_memBase)
        munmap(m_memBase, m_memSize);
    m_mapped = false;
    m_memBase = nullptr;
    if (m_closeOutput && m_fd >= 0 && ::close(m_fd) != 0 && m_endResult == ZipOk)
        m_endResult = ZipErrWrite;
    m_fd = -1;
    m_closeOutput = false;
    return m_endResult;
}
