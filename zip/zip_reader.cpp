#include "zip/zip_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "base/gbk.h"
#include "zip/crc32.h"
#include "zip/zip_io.h"
#include "zip/zip_names.h"
#include "zip/zip_time.h"

namespace {

constexpr size_t kChunk = 0x10000;        // compressed input read at a time
constexpr size_t kExtractChunk = 0x40000; // inflated output written at a time
constexpr size_t kEndRecordSize = 22;
constexpr size_t kMaxCommentLength = 65535;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr size_t kMaxNameLength = 259;
// Deflate cannot expand more than about 1032:1; a larger declared size is a lie.
constexpr uint64_t kMaxInflateRatio = 1040;

uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t Get32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates the base folder and the folders above it as needed.
bool MakeBaseFolder(const std::string& base) {
    if (base.empty() || IsDirectory(base))
        return true;
    std::string partial;
    for (size_t i = 0; i < base.size(); i++) {
        partial += base[i];
        if ((base[i] == '/' && i > 0) || i + 1 == base.size())
            mkdir(partial.c_str(), 0777);
    }
    return IsDirectory(base);
}

} // namespace

struct ZipReader::Central {
    uint16_t versionMadeBy = 0, versionNeeded = 0, flags = 0, method = 0;
    uint32_t dosDateTime = 0, crc = 0, compSize = 0, uncSize = 0;
    uint16_t nameLength = 0, extraLength = 0, commentLength = 0;
    uint32_t externalAttr = 0, localOffset = 0;
    std::string name;
};

struct ZipReader::Item {
    ZipEntry entry;
    uint64_t dataOffset = 0;
    uint16_t method = 0;
    uint16_t flags = 0;
    uint32_t crc = 0;
    uint32_t compSize = 0;
    uint32_t uncSize = 0;
    bool executable = false;
};

struct ZipReader::ReadState {
    z_stream z{};
    bool inflating = false;
    std::vector<uint8_t> input = std::vector<uint8_t>(kChunk);
    uint64_t dataPos = 0;
    uint64_t compLeft = 0;
    uint64_t uncLeft = 0;
    uint32_t crc = 0;
    uint32_t expectedCrc = 0;
    uint16_t method = 0;
    bool streamEnded = false;

    ~ReadState() {
        if (inflating)
            inflateEnd(&z);
    }
};

ZipReader::ZipReader() = default;

ZipReader::~ZipReader() {
    Close();
}

bool ZipReader::ReadAt(uint64_t offset, void* buffer, size_t n) const {
    if (offset > m_size || n > m_size - offset)
        return false;
    if (n == 0)
        return true;
    if (m_mem) {
        std::memcpy(buffer, m_mem + offset, n);
        return true;
    }
    auto* p = static_cast<uint8_t*>(buffer);
    while (n > 0) {
        ssize_t got = pread(m_fd, p, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        offset += static_cast<uint64_t>(got);
        n -= static_cast<size_t>(got);
    }
    return true;
}

ZipResult ZipReader::Open(const std::string& path) {
    if (m_open)
        return ZipErrNotInit;
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return ZipErrOpenFile;
    struct stat st {};
    if (fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        return ZipErrOpenFile;
    }
    m_size = static_cast<uint64_t>(st.st_size);
    ZipResult r = OpenArchive();
    if (r != ZipOk) {
        ::close(m_fd);
        m_fd = -1;
    }
    return r;
}

ZipResult ZipReader::OpenMemory(const void* data, size_t length) {
    if (m_open)
        return ZipErrNotInit;
    if (!data && length != 0)
        return ZipErrArgs;
    static const uint8_t kEmpty = 0;
    m_mem = data ? static_cast<const uint8_t*>(data) : &kEmpty;
    m_size = length;
    ZipResult r = OpenArchive();
    if (r != ZipOk)
        m_mem = nullptr;
    return r;
}

ZipResult ZipReader::OpenArchive() {
    char cwd[4096];
    m_baseDir = getcwd(cwd, sizeof cwd) ? cwd : ".";
    if (m_baseDir.back() != '/')
        m_baseDir += '/';
    if (m_size < kEndRecordSize)
        return ZipErrOpenFile;
    // The end record is within the last 22 + 65535 bytes; the one nearest the end wins.
    size_t tailLength =
        static_cast<size_t>(std::min<uint64_t>(m_size, kEndRecordSize + kMaxCommentLength));
    std::vector<uint8_t> tail(tailLength);
    uint64_t tailStart = m_size - tailLength;
    if (!ReadAt(tailStart, tail.data(), tailLength))
        return ZipErrOpenFile;
    size_t found = SIZE_MAX;
    for (size_t i = tailLength - kEndRecordSize + 1; i-- > 0;) {
        if (tail[i] == 'P' && tail[i + 1] == 'K' && tail[i + 2] == 5 && tail[i + 3] == 6) {
            found = i;
            break;
        }
    }
    if (found == SIZE_MAX)
        return ZipErrOpenFile;
    const uint8_t* e = tail.data() + found;
    uint16_t disk = Get16(e + 4), cdDisk = Get16(e + 6);
    uint16_t here = Get16(e + 8), total = Get16(e + 10);
    m_cdSize = Get32(e + 12);
    m_cdOffset = Get32(e + 16);
    m_endPos = tailStart + found;
    if (here != total || disk != 0 || cdDisk != 0 || m_endPos < m_cdOffset + m_cdSize)
        return ZipErrOpenFile;
    m_count = total;
    m_bytesBefore = m_endPos - m_cdOffset - m_cdSize;
    m_positions.assign(1, m_cdOffset + m_bytesBefore);
    m_open = true;
    m_refused = CheckOverlaps();
    return ZipOk;
}

// Each entry's local header and data must have bytes of their own: entries that share data (the
// non-recursive zip bomb) or reach into the central directory make the whole archive refused.
ZipResult ZipReader::CheckOverlaps() {
    struct Span {
        uint64_t begin, end;
    };
    std::vector<Span> spans;
    spans.reserve(static_cast<size_t>(m_count) + 1);
    spans.push_back({m_cdOffset + m_bytesBefore, m_endPos + kEndRecordSize});
    for (int i = 0; i < m_count; i++) {
        Central c;
        if (ReadCentral(i, c) != ZipOk) {
            if (m_positions.size() <= static_cast<size_t>(i))
                break; // the directory ends here
            continue;  // this entry fails on its own when described
        }
        uint8_t lh[kLocalSize];
        uint64_t local = uint64_t(c.localOffset) + m_bytesBefore;
        if (!ReadAt(local, lh, kLocalSize) || Get32(lh) != 0x04034b50)
            continue;
        uint64_t dataEnd = local + kLocalSize + Get16(lh + 26) + Get16(lh + 28) + c.compSize;
        spans.push_back({local, dataEnd});
    }
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.begin < b.begin; });
    uint64_t reached = 0;
    for (const Span& span : spans) {
        if (span.begin < reached)
            return ZipErrOverlap;
        reached = std::max(reached, span.end);
    }
    return ZipOk;
}

void ZipReader::SetBaseDir(const std::string& folder) {
    CloseFolder();
    m_baseDir = folder;
    if (m_baseDir.empty() || (m_baseDir.back() != '/' && m_baseDir.back() != '\\'))
        m_baseDir += '/';
}

ZipResult ZipReader::ReadCentral(int index, Central& c) {
    uint8_t h[kCentralSize];
    while (m_positions.size() <= static_cast<size_t>(index)) {
        uint64_t pos = m_positions.back();
        if (!ReadAt(pos, h, kCentralSize) || Get32(h) != 0x02014b50)
            return ZipErrCorrupt;
        uint64_t next = pos + kCentralSize + Get16(h + 28) + Get16(h + 30) + Get16(h + 32);
        if (next > m_endPos)
            return ZipErrCorrupt;
        m_positions.push_back(next);
    }
    uint64_t pos = m_positions[static_cast<size_t>(index)];
    if (!ReadAt(pos, h, kCentralSize) || Get32(h) != 0x02014b50)
        return ZipErrCorrupt;
    c.versionMadeBy = Get16(h + 4);
    c.versionNeeded = Get16(h + 6);
    c.flags = Get16(h + 8);
    c.method = Get16(h + 10);
    c.dosDateTime = Get32(h + 12);
    c.crc = Get32(h + 16);
    c.compSize = Get32(h + 20);
    c.uncSize = Get32(h + 24);
    c.nameLength = Get16(h + 28);
    c.extraLength = Get16(h + 30);
    c.commentLength = Get16(h + 32);
    c.externalAttr = Get32(h + 38);
    c.localOffset = Get32(h + 42);
    if (pos + kCentralSize + c.nameLength + c.extraLength + c.commentLength > m_endPos)
        return ZipErrCorrupt;
    if (c.nameLength > kMaxNameLength)
        return ZipErrArgs;
    c.name.resize(c.nameLength);
    if (!ReadAt(pos + kCentralSize, c.name.data(), c.nameLength))
        return ZipErrCorrupt;
    return ZipOk;
}

ZipResult ZipReader::Describe(int index) {
    Central c;
    if (ZipResult r = ReadCentral(index, c); r != ZipOk)
        return r;
    uint8_t lh[kLocalSize];
    uint64_t local = uint64_t(c.localOffset) + m_bytesBefore;
    if (!ReadAt(local, lh, kLocalSize) || Get32(lh) != 0x04034b50)
        return ZipErrCorrupt;
    uint16_t localFlags = Get16(lh + 6);
    uint16_t localMethod = Get16(lh + 8);
    if (localMethod != c.method || (c.method != 0 && c.method != 8))
        return ZipErrCorrupt;
    if (((localFlags | c.flags) & 0x0008) == 0 &&
        (Get32(lh + 14) != c.crc || Get32(lh + 18) != c.compSize || Get32(lh + 22) != c.uncSize))
        return ZipErrCorrupt;
    if (Get16(lh + 26) != c.nameLength)
        return ZipErrCorrupt;
    uint16_t localExtraLength = Get16(lh + 28);
    std::vector<uint8_t> extra(localExtraLength);
    if (!ReadAt(local + kLocalSize + c.nameLength, extra.data(), extra.size()))
        return ZipErrRead;

    auto item = std::make_unique<Item>();
    item->dataOffset = local + kLocalSize + c.nameLength + localExtraLength;
    item->method = c.method;
    item->flags = c.flags | localFlags;
    item->crc = c.crc;
    item->compSize = c.compSize;
    item->uncSize = c.uncSize;
    if (item->dataOffset + c.compSize > m_size)
        return ZipErrCorrupt;
    if (c.method == 8 && c.uncSize > uint64_t(c.compSize) * kMaxInflateRatio + 1024)
        return ZipErrCorrupt;
    // Stored data is its own size; an unencrypted stored entry claiming two sizes is a lie.
    if (c.method == 0 && (item->flags & 0x0001) == 0 && c.compSize != c.uncSize)
        return ZipErrCorrupt;

    ZipEntry& e = item->entry;
    e.index = index;
    std::string clean = CleanEntryName(c.name);
    std::memcpy(e.name, clean.data(), clean.size());
    e.name[clean.size()] = '\0';
    unsigned host = c.versionMadeBy >> 8;
    if (host == 0 || host == 7 || host == 11 || host == 14) {
        e.attr = c.externalAttr & (ZipAttrReadOnly | ZipAttrHidden | ZipAttrSystem |
                                   ZipAttrDirectory | ZipAttrArchive);
    } else {
        e.attr = ZipAttrArchive;
        if (c.externalAttr & 0x40000000)
            e.attr |= ZipAttrDirectory;
        if ((c.externalAttr & 0x00800000) == 0)
            e.attr |= ZipAttrReadOnly;
    }
    uint32_t unixMode = c.externalAttr >> 16;
    item->executable = (unixMode & 0xF000) == 0x8000 && (unixMode & 0x0040) != 0;
    e.atime = e.ctime = e.mtime = ZipFileTimeFromDos(c.dosDateTime);
    // The first "UT" block of the local extra field overrides the DOS time.
    size_t off = 0;
    while (off + 4 <= extra.size()) {
        uint16_t id = Get16(&extra[off]);
        size_t blockSize = Get16(&extra[off + 2]);
        if (off + 4 + blockSize > extra.size())
            break;
        if (id == 0x5455 && blockSize >= 1) {
            const uint8_t* d = &extra[off + 4];
            uint8_t flags = d[0];
            size_t p = 1;
            ZipFileTime* fields[3] = {&e.mtime, &e.atime, &e.ctime};
            for (int bit = 0; bit < 3; bit++) {
                if ((flags & (1 << bit)) == 0)
                    continue;
                if (p + 4 > blockSize)
                    break;
                *fields[bit] = ZipFileTimeFromUnix(Get32(d + p));
                p += 4;
            }
            break;
        }
        off += 4 + blockSize;
    }
    e.comp_size = c.compSize;
    e.unc_size = c.uncSize;
    e.utf8 = (c.flags & 0x0800) != 0 || LooksLikeUtf8(clean);
    m_cached = std::move(item);
    m_cachedIndex = index;
    return ZipOk;
}

ZipResult ZipReader::GetItem(int index, ZipEntry* entry) {
    if (!m_open || !entry || index < -1 || index >= m_count)
        return ZipErrArgs;
    if (m_currentIndex != -1) {
        CloseEntry();
        m_currentIndex = -1;
    }
    if (index == -1) {
        *entry = ZipEntry{};
        entry->index = m_count;
        return ZipOk;
    }
    if (m_refused != ZipOk)
        return m_refused;
    if (index != m_cachedIndex) {
        m_cachedIndex = -1;
        if (ZipResult r = Describe(index); r != ZipOk)
            return r;
    }
    *entry = m_cached->entry;
    return ZipOk;
}

ZipResult ZipReader::OpenEntry(int index) {
    CloseEntry();
    ZipEntry scratch;
    if (ZipResult r = GetItem(index, &scratch); r != ZipOk)
        return r;
    const Item& item = *m_cached;
    if (item.flags & 0x0001)
        return ZipErrPassword; // no password can be set
    auto rs = std::make_unique<ReadState>();
    rs->dataPos = item.dataOffset;
    rs->compLeft = item.compSize;
    rs->uncLeft = item.uncSize;
    rs->expectedCrc = item.crc;
    rs->method = item.method;
    if (item.method == 8) {
        if (inflateInit2(&rs->z, -MAX_WBITS) != Z_OK)
            return ZipErrAlloc;
        rs->inflating = true;
    }
    m_read = std::move(rs);
    return ZipOk;
}

void ZipReader::CloseEntry() {
    m_read.reset();
}

ZipResult ZipReader::ReadEntry(uint8_t* buffer, size_t n, size_t* got, bool* done) {
    ReadState& rs = *m_read;
    *got = 0;
    *done = false;
    size_t want = static_cast<size_t>(std::min<uint64_t>(n, rs.uncLeft));
    if (rs.method == 0) {
        size_t take = static_cast<size_t>(std::min<uint64_t>(want, rs.compLeft));
        if (take > 0 && !ReadAt(rs.dataPos, buffer, take))
            return ZipErrTruncated;
        rs.dataPos += take;
        rs.compLeft -= take;
        *got = take;
        if (take < want)
            return ZipErrTruncated;
    } else {
        z_stream& z = rs.z;
        z.next_out = buffer;
        z.avail_out = static_cast<uInt>(want);
        while (z.avail_out > 0) {
            if (z.avail_in == 0 && rs.compLeft > 0) {
                size_t take = static_cast<size_t>(std::min<uint64_t>(kChunk, rs.compLeft));
                if (!ReadAt(rs.dataPos, rs.input.data(), take))
                    return ZipErrTruncated;
                rs.dataPos += take;
                rs.compLeft -= take;
                z.next_in = rs.input.data();
                z.avail_in = static_cast<uInt>(take);
            }
            if (rs.streamEnded)
                break;
            uInt inBefore = z.avail_in, outBefore = z.avail_out;
            int ret = inflate(&z, Z_NO_FLUSH);
            if (ret == Z_STREAM_END) {
                rs.streamEnded = true;
                break;
            }
            bool progress = z.avail_in != inBefore || z.avail_out != outBefore;
            if (ret == Z_OK && progress)
                continue;
            if ((ret == Z_BUF_ERROR || (ret == Z_OK && !progress)) && z.avail_in == 0 &&
                rs.compLeft == 0) {
                *got = want - z.avail_out;
                rs.crc = ZipCrc32(rs.crc, buffer, *got);
                rs.uncLeft -= *got;
                return ZipErrTruncated;
            }
            *got = want - z.avail_out;
            return ZipErrFlate;
        }
        *got = want - z.avail_out;
        if (*got < want) {
            rs.crc = ZipCrc32(rs.crc, buffer, *got);
            rs.uncLeft -= *got;
            return ZipErrTruncated; // the stream ended before the declared size
        }
    }
    rs.crc = ZipCrc32(rs.crc, buffer, *got);
    rs.uncLeft -= *got;
    if (rs.uncLeft == 0) {
        *done = true;
        if (rs.crc != rs.expectedCrc)
            return ZipErrCrc;
    }
    return ZipOk;
}

ZipResult ZipReader::CopyEntryToFd(int fd) {
    if (m_extractBuffer.size() < kExtractChunk)
        m_extractBuffer.resize(kExtractChunk);
    for (;;) {
        size_t got = 0;
        bool done = false;
        ZipResult r = ReadEntry(m_extractBuffer.data(), m_extractBuffer.size(), &got, &done);
        if (r != ZipOk)
            return r;
        if (got > 0 && !WriteAllFd(fd, m_extractBuffer.data(), got))
            return ZipErrWrite;
        if (done)
            return ZipOk;
    }
}

ZipResult ZipReader::RawEntry(int index, ZipRawEntry* raw) {
    ZipEntry entry;
    if (ZipResult r = GetItem(index, &entry); r != ZipOk)
        return r;
    const Item& item = *m_cached;
    if (item.flags & 0x0001)
        return ZipErrPassword;
    raw->method = item.method;
    raw->levelFlags = item.method == 8 ? item.flags & 0x0006 : 0;
    raw->crc = item.crc;
    raw->compSize = item.compSize;
    raw->uncSize = item.uncSize;
    raw->folder = (entry.attr & ZipAttrDirectory) != 0;
    return ZipOk;
}

// Inflates one piece of compressed input into the scratch buffer and back out again, keeping
// only the count and the CRC.
ZipResult ZipReader::CheckPiece(const uint8_t* data, size_t n) {
    ReadState& rs = *m_read;
    if (rs.method == 0) {
        rs.crc = ZipCrc32(rs.crc, data, n);
        rs.uncLeft -= n;
        return ZipOk;
    }
    z_stream& z = rs.z;
    z.next_in = const_cast<uint8_t*>(data);
    z.avail_in = static_cast<uInt>(n);
    while (!rs.streamEnded) {
        z.next_out = m_extractBuffer.data();
        z.avail_out = static_cast<uInt>(m_extractBuffer.size());
        int ret = inflate(&z, Z_NO_FLUSH);
        size_t produced = m_extractBuffer.size() - z.avail_out;
        if (produced > rs.uncLeft)
            return ZipErrSizeMismatch; // more data than the entry declares
        rs.crc = ZipCrc32(rs.crc, m_extractBuffer.data(), produced);
        rs.uncLeft -= produced;
        if (ret == Z_STREAM_END)
            rs.streamEnded = true;
        else if (ret == Z_BUF_ERROR && z.avail_in == 0)
            break; // wants the next piece
        else if (ret != Z_OK)
            return ZipErrFlate;
        else if (z.avail_in == 0 && z.avail_out != 0)
            break;
    }
    return ZipOk;
}

ZipResult ZipReader::CopyCompressed(int index, const ZipRawSink& sink) {
    CloseEntry();
    m_currentIndex = -1;
    if (!m_open || index < 0 || index >= m_count)
        return ZipErrArgs;
    if (ZipResult r = OpenEntry(index); r != ZipOk)
        return r;
    if (m_extractBuffer.size() < kExtractChunk)
        m_extractBuffer.resize(kExtractChunk);
    ReadState& rs = *m_read;
    ZipResult r = ZipOk;
    while (r == ZipOk && rs.compLeft > 0) {
        size_t take = static_cast<size_t>(std::min<uint64_t>(rs.input.size(), rs.compLeft));
        if (!ReadAt(rs.dataPos, rs.input.data(), take)) {
            r = ZipErrTruncated;
            break;
        }
        rs.dataPos += take;
        rs.compLeft -= take;
        r = CheckPiece(rs.input.data(), take);
        if (r == ZipOk && !sink(rs.input.data(), take))
            r = ZipErrWrite;
    }
    if (r == ZipOk && (rs.uncLeft != 0 || (rs.method == 8 && !rs.streamEnded)))
        r = ZipErrTruncated;
    if (r == ZipOk && rs.crc != rs.expectedCrc)
        r = ZipErrCrc;
    CloseEntry();
    return r;
}

void ZipReader::CloseFolder() {
    if (m_folderFd >= 0)
        ::close(m_folderFd);
    m_folderFd = -1;
    m_folderPath.clear();
}

// The folder `relative` ("/"-separated) below the base folder, created as needed and opened one
// level at a time without following a symbolic link: a link inside the target folder could lead
// anywhere. The base folder itself is the caller's choice and may be a link. The last folder
// stays open for the next entry (most entries share theirs).
ZipResult ZipReader::OpenFolder(const std::string& relative, int* folderFd) {
    if (m_folderFd >= 0 && relative == m_folderPath) {
        struct stat st {};
        if (fstat(m_folderFd, &st) == 0 && st.st_nlink > 0) {
            *folderFd = m_folderFd;
            return ZipOk;
        }
    }
    CloseFolder();
    if (!MakeBaseFolder(m_baseDir))
        return ZipErrOpenFile;
    int fd = ::open(m_baseDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return ZipErrOpenFile;
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = std::min(relative.find('/', start), relative.size());
        std::string part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (mkdirat(fd, part.c_str(), 0777) != 0 && errno != EEXIST) {
            ::close(fd);
            return ZipErrOpenFile;
        }
        int next = openat(fd, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            struct stat st {};
            bool link =
                fstatat(fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
            ::close(fd);
            return link ? ZipErrUnsafePath : ZipErrOpenFile;
        }
        ::close(fd);
        fd = next;
    }
    m_folderFd = fd;
    m_folderPath = relative;
    *folderFd = fd;
    return ZipOk;
}

ZipResult ZipReader::UnzipToFile(int index, const std::string& targetPath) {
    CloseEntry();
    m_currentIndex = -1;
    if (!m_open || index < 0 || index >= m_count)
        return ZipErrArgs;
    ZipEntry entry;
    if (ZipResult r = GetItem(index, &entry); r != ZipOk)
        return r;
    if (!IsSafeRelativePath(targetPath))
        return targetPath.empty() ? ZipErrArgs : ZipErrUnsafePath;
    std::string target = targetPath;
    std::replace(target.begin(), target.end(), '\\', '/');
    int folderFd = -1;
    if ((entry.attr & ZipAttrDirectory) || target.back() == '/')
        return OpenFolder(target, &folderFd);
    size_t slash = target.rfind('/');
    std::string leaf = slash == std::string::npos ? target : target.substr(slash + 1);
    if (ZipResult r =
            OpenFolder(slash == std::string::npos ? "" : target.substr(0, slash), &folderFd);
        r != ZipOk)
        return r;
    // O_NOFOLLOW: a link in the leaf's place is refused too.
    int fd =
        openat(folderFd, leaf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == ELOOP ? ZipErrUnsafePath : ZipErrOpenFile;
    ZipResult r = OpenEntry(index);
    if (r == ZipOk)
        r = CopyEntryToFd(fd);
    CloseEntry();
    const Item& item = *m_cached;
    if (r == ZipOk) {
        struct stat st {};
        if (fstat(fd, &st) == 0) {
            mode_t mode = st.st_mode & 07777;
            if (entry.attr & ZipAttrReadOnly)
                mode &= ~0222;
            if (item.executable)
                mode |= (mode & 0444) >> 2;
            if (mode != (st.st_mode & 07777))
                fchmod(fd, mode);
        }
        timespec times[2] = {ZipUnixFromFileTime(entry.atime), ZipUnixFromFileTime(entry.mtime)};
        futimens(fd, times);
    }
    if (::close(fd) != 0 && r == ZipOk)
        r = ZipErrWrite;
    if (r != ZipOk)
        unlinkat(folderFd, leaf.c_str(), 0); // never leave a partial file behind
    return r;
}

ZipResult ZipReader::UnzipToHandle(int index, int fd) {
    CloseEntry();
    m_currentIndex = -1;
    if (!m_open || index < 0 || index >= m_count)
        return ZipErrArgs;
    ZipResult r = OpenEntry(index);
    if (r == ZipOk)
        r = CopyEntryToFd(fd);
    CloseEntry();
    return r;
}

ZipResult ZipReader::UnzipToMemory(int index, void* buffer, uint32_t length) {
    if (!m_open || index < 0 || index >= m_count || (!buffer && length != 0))
        return ZipErrArgs;
    if (index != m_currentIndex || !m_read) {
        m_currentIndex = -1;
        if (ZipResult r = OpenEntry(index); r != ZipOk)
            return r;
        m_currentIndex = index;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    size_t filled = 0;
    for (;;) {
        size_t got = 0;
        bool done = false;
        ZipResult r = ReadEntry(out + filled, length - filled, &got, &done);
        filled += got;
        if (r != ZipOk) {
            CloseEntry();
            m_currentIndex = -1;
            return r;
        }
        if (done || m_read->uncLeft == 0)
            return ZipOk;
        if (filled == length)
            return ZipErrMoreData;
    }
}

ZipResult ZipReader::Close() {
    CloseEntry();
    CloseFolder();
    m_currentIndex = -1;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_mem = nullptr;
    m_open = false;
    m_cached.reset();
    m_cachedIndex = -1;
    m_positions.clear();
    m_refused = ZipOk;
    return ZipOk;
}
