// The reader's describing half: finding the end records, walking the central directory, and
// describing entries. (zip_extract.cpp is the other half: inflating and writing entries out.)
//
// A zip archive is read from its end. The end record (22 bytes and a comment of up to 64 KiB)
// gives the number of entries and the central directory's size and offset; a Zip64 locator just
// before it points at a Zip64 end record whose 64-bit values replace them. The central directory
// is a run of headers, one per entry, each naming the entry, its sizes, CRC, method, times and
// the offset of its local header; the local header precedes the entry's data and repeats most of
// that. Everything in the file is someone else's claim, so nothing is taken on trust alone:
//
// - The end record must say one disk, and as many entries on it as in all; its directory must lie
//   before the end records. Bytes before the archive (a self-extractor's stub) are allowed: the
//   distance between where the directory is said to be and where it is found is added to every
//   offset (`m_bytesBefore`).
// - The directory is walked header by header over exactly its stated size: each header must carry
//   the central signature, the headers must fill the size exactly, and their number must be the
//   entry count. An archive whose count and directory disagree is refused as a whole, so that a
//   rewrite can never drop entries it did not see. At most 1,048,576 entries (their positions are
//   kept in memory); names of at most 259 bytes.
// - Every entry's local header and data must have bytes of their own, apart from each other's and
//   from the directory: overlapping entries (the non-recursive zip bomb, data reaching into the
//   directory) refuse the whole archive (`CheckOverlaps`).
// - Describing an entry checks its local header against its central one: same method (stored or
//   deflated only), same name length, and, unless sizes follow the data (flag bit 3), the same
//   CRC and sizes. The data must end inside the file; a stored entry's two sizes must agree;
//   a deflated entry may not claim to expand more than deflate can (about 1032:1); sizes over
//   4 GiB are refused as too large for an entry.
// - Names are cleaned (`CleanEntryName`) and extraction keeps every path inside its target folder
//   (zip_extract.cpp); an entry says whether its name is UTF-8 (flag bit 11, or bytes that read as
//   UTF-8); otherwise the name's bytes are GBK, as the Windows tools that write these archives
//   store them.
// What is refused answers with a result code. While inflating, output beyond the declared size
// fails the entry (ZipErrSizeMismatch), and so does a CRC that does not match at its end.

#include "zip/zip_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/gbk.h"
#include "zip/zip_names.h"
#include "zip/zip_reader_state.h"
#include "zip/zip_records.h"
#include "zip/zip_time.h"

namespace {

constexpr size_t kMaxCommentLength = 65535;
constexpr size_t kMaxNameLength = 259;
// The most entries an archive may hold to be read: the directory's positions are kept in memory.
constexpr uint64_t kMaxEntries = 1u << 20;
// Sizes a ZipEntry can hold.
constexpr uint64_t kMaxEntrySize = 0xFFFFFFFF;
// Deflate cannot expand more than about 1032:1; a larger declared size is a lie.
constexpr uint64_t kMaxInflateRatio = 1040;
// Central headers are read through a window of at least this many bytes.
constexpr size_t kPeekChunk = 0x10000;

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// The first "UT" block's times, in the order modification, access, creation, each present when
// its flag bit is set and the block holds it.
void ApplyUtTimes(const std::vector<uint8_t>& extra, ZipEntry* e) {
    size_t size = 0;
    const uint8_t* d = ZipFindExtraBlock(extra.data(), extra.size(), 0x5455, &size);
    if (!d || size < 1)
        return;
    uint8_t flags = d[0];
    size_t p = 1;
    ZipFileTime* fields[3] = {&e->mtime, &e->atime, &e->ctime};
    for (int bit = 0; bit < 3; bit++) {
        if ((flags & (1 << bit)) == 0)
            continue;
        if (p + 4 > size)
            break;
        *fields[bit] = ZipFileTimeFromUnix(ZipGet32(d + p));
        p += 4;
    }
}

} // namespace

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

const uint8_t* ZipReader::Peek(uint64_t offset, size_t n) {
    if (offset > m_size || n > m_size - offset)
        return nullptr;
    if (m_mem)
        return m_mem + offset;
    if (offset < m_peekStart || offset + n > m_peekStart + m_peek.size()) {
        size_t length =
            static_cast<size_t>(std::min<uint64_t>(std::max(n, kPeekChunk), m_size - offset));
        m_peek.resize(length);
        m_peekStart = offset;
        if (!ReadAt(offset, m_peek.data(), length)) {
            m_peek.clear();
            return nullptr;
        }
    }
    return m_peek.data() + (offset - m_peekStart);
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
    if (r != ZipOk)
        Close();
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
        Close();
    return r;
}

// The end record nearest the end of the file, within the last 22 + 65535 bytes.
ZipResult ZipReader::FindEndRecord(ZipDirectoryEnd* end) {
    if (m_size < kZipEndRecordSize)
        return ZipErrOpenFile;
    size_t tailLength =
        static_cast<size_t>(std::min<uint64_t>(m_size, kZipEndRecordSize + kMaxCommentLength));
    std::vector<uint8_t> tail(tailLength);
    uint64_t tailStart = m_size - tailLength;
    if (!ReadAt(tailStart, tail.data(), tailLength))
        return ZipErrOpenFile;
    for (size_t i = tailLength - kZipEndRecordSize + 1; i-- > 0;) {
        if (ZipGet32(&tail[i]) == kZipEndSignature) {
            m_endPos = tailStart + i;
            *end = ZipParseEndRecord(&tail[i]);
            return ZipOk;
        }
    }
    return ZipErrOpenFile;
}

// When a Zip64 locator precedes the end record, the Zip64 end record's values replace the end
// record's and *directoryEnd becomes its position. The locator's offset counts from the start of
// the archive, so after bytes before the archive (a self-extractor's stub) the record is looked
// for right before the locator instead.
ZipResult ZipReader::ReadZip64End(ZipDirectoryEnd* end, uint64_t* directoryEnd) {
    if (m_endPos < kZip64LocatorSize)
        return ZipOk;
    uint64_t locatorPos = m_endPos - kZip64LocatorSize;
    uint8_t bytes[kZip64EndSize];
    ZipZip64Locator locator;
    if (!ReadAt(locatorPos, bytes, kZip64LocatorSize) || !ZipParseZip64Locator(bytes, &locator))
        return ZipOk;
    if (locator.endDisk != 0 || locator.disks > 1)
        return ZipErrOpenFile; // several disks
    for (uint64_t at : {locator.endOffset, locatorPos - std::min(locatorPos, kZip64EndSize)}) {
        ZipDirectoryEnd zip64;
        if (at < locatorPos && ReadAt(at, bytes, kZip64EndSize) &&
            ZipParseZip64End(bytes, locatorPos - at, &zip64)) {
            *end = zip64;
            *directoryEnd = at;
            return ZipOk;
        }
    }
    // Bytes that only look like a locator are harmless unless the end record needs one.
    return ZipEndRecordDefers(*end) ? ZipErrOpenFile : ZipOk;
}

ZipResult ZipReader::OpenArchive() {
    char cwd[4096];
    m_baseDir = getcwd(cwd, sizeof cwd) ? cwd : ".";
    if (m_baseDir.back() != '/')
        m_baseDir += '/';
    ZipDirectoryEnd end;
    if (ZipResult r = FindEndRecord(&end); r != ZipOk)
        return r;
    uint64_t directoryEnd = m_endPos; // the directory ends where the end records begin
    if (ZipResult r = ReadZip64End(&end, &directoryEnd); r != ZipOk)
        return r;
    if (end.entriesHere != end.entries || end.disk != 0 || end.directoryDisk != 0 ||
        end.offset > directoryEnd || end.size > directoryEnd - end.offset)
        return ZipErrOpenFile;
    m_cdOffset = end.offset;
    m_cdSize = end.size;
    m_bytesBefore = directoryEnd - end.offset - end.size;
    if (ZipResult r = WalkDirectory(end.entries); r != ZipOk)
        return r;
    m_open = true;
    m_refused = CheckOverlaps();
    return ZipOk;
}

// Finds every central header by walking the directory over its stated size. The headers must
// fill it exactly and their number must be the count the end record states: an archive whose
// count and directory disagree is refused, so that nothing that rewrites it can drop entries.
ZipResult ZipReader::WalkDirectory(uint64_t entries) {
    if (entries > kMaxEntries)
        return ZipErrTooLarge;
    if (entries > m_cdSize / kZipCentralSize)
        return ZipErrCorrupt;
    m_positions.clear();
    m_positions.reserve(static_cast<size_t>(entries));
    uint64_t pos = m_cdOffset + m_bytesBefore;
    const uint64_t end = pos + m_cdSize;
    while (pos < end) {
        const uint8_t* h = Peek(pos, kZipCentralSize);
        if (m_positions.size() == entries || !h || ZipGet32(h) != kZipCentralSignature)
            return ZipErrCorrupt;
        m_positions.push_back(pos);
        pos += kZipCentralSize + ZipGet16(h + 28) + ZipGet16(h + 30) + ZipGet16(h + 32);
    }
    if (pos != end || m_positions.size() != entries)
        return ZipErrCorrupt;
    m_count = static_cast<int>(entries);
    return ZipOk;
}

// Each entry's local header and data must have bytes of their own: entries that share data (the
// non-recursive zip bomb) or reach into the central directory make the whole archive refused.
// An entry whose header or data cannot be read fails on its own when described.
ZipResult ZipReader::CheckOverlaps() {
    struct Span {
        uint64_t begin, end;
    };
    std::vector<Span> spans;
    spans.reserve(static_cast<size_t>(m_count) + 1);
    spans.push_back({m_cdOffset + m_bytesBefore, m_endPos + kZipEndRecordSize});
    for (int i = 0; i < m_count; i++) {
        ZipCentralHeader c;
        if (ReadCentral(i, c) != ZipOk)
            continue;
        uint8_t lh[kZipLocalSize];
        uint64_t local = SaturatingAdd(c.localOffset, m_bytesBefore);
        if (!ReadAt(local, lh, kZipLocalSize) || ZipGet32(lh) != kZipLocalSignature)
            continue;
        uint64_t dataEnd = SaturatingAdd(
            local + kZipLocalSize + ZipGet16(lh + 26) + ZipGet16(lh + 28), c.compSize);
        if (dataEnd <= m_size)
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

ZipResult ZipReader::ReadCentral(int index, ZipCentralHeader& c) {
    uint64_t pos = m_positions[static_cast<size_t>(index)];
    const uint8_t* h = Peek(pos, kZipCentralSize);
    if (!h)
        return ZipErrCorrupt;
    size_t length = kZipCentralSize + ZipGet16(h + 28) + ZipGet16(h + 30);
    h = Peek(pos, length);
    if (!h)
        return ZipErrCorrupt;
    if (ZipResult r = ZipParseCentralHeader(h, length, &c); r != ZipOk)
        return r;
    if (c.nameLength > kMaxNameLength)
        return ZipErrArgs;
    return ZipOk;
}

// What the central header alone says of an entry: the cleaned name, attributes, the DOS time as
// all three times, the sizes.
ZipResult ZipReader::DescribeCentral(int index, ZipCentralHeader& c, Item& item) {
    if (ZipResult r = ReadCentral(index, c); r != ZipOk)
        return r;
    if (c.compSize > kMaxEntrySize || c.uncSize > kMaxEntrySize)
        return ZipErrTooLarge;
    item.method = c.method;
    item.flags = c.flags;
    item.crc = c.crc;
    item.compSize = static_cast<uint32_t>(c.compSize);
    item.uncSize = static_cast<uint32_t>(c.uncSize);
    ZipEntry& e = item.entry;
    e.index = index;
    item.storedName = c.name;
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
    // A name ending in "/" is a folder whatever its attributes say, as other readers take it.
    if (!clean.empty() && clean.back() == '/')
        e.attr |= ZipAttrDirectory;
    uint32_t unixMode = c.externalAttr >> 16;
    item.executable = (unixMode & 0xF000) == 0x8000 && (unixMode & 0x0040) != 0;
    e.atime = e.ctime = e.mtime = ZipFileTimeFromDos(c.dosDateTime);
    e.comp_size = item.compSize;
    e.unc_size = item.uncSize;
    e.utf8 = (c.flags & 0x0800) != 0 || LooksLikeUtf8(clean);
    return ZipOk;
}

// The central description checked against the local header, which also gives the data's
// position and the "UT" times.
ZipResult ZipReader::Describe(int index) {
    ZipCentralHeader c;
    auto item = std::make_unique<Item>();
    if (ZipResult r = DescribeCentral(index, c, *item); r != ZipOk)
        return r;
    uint8_t lh[kZipLocalSize];
    uint64_t local = SaturatingAdd(c.localOffset, m_bytesBefore);
    if (!ReadAt(local, lh, kZipLocalSize) || ZipGet32(lh) != kZipLocalSignature)
        return ZipErrCorrupt;
    uint16_t localFlags = ZipGet16(lh + 6);
    uint16_t localMethod = ZipGet16(lh + 8);
    if (localMethod != c.method || (c.method != 0 && c.method != 8))
        return ZipErrCorrupt;
    if (ZipGet16(lh + 26) != c.nameLength)
        return ZipErrCorrupt;
    uint16_t localExtraLength = ZipGet16(lh + 28);
    std::vector<uint8_t> extra(localExtraLength);
    if (!ReadAt(local + kZipLocalSize + c.nameLength, extra.data(), extra.size()))
        return ZipErrRead;
    if (((localFlags | c.flags) & 0x0008) == 0) {
        uint64_t compSize = 0, uncSize = 0;
        if (ZipGet32(lh + 14) != c.crc ||
            !ZipLocalSizes(lh, extra.data(), extra.size(), &compSize, &uncSize) ||
            compSize != c.compSize || uncSize != c.uncSize)
            return ZipErrCorrupt;
    }
    item->dataOffset = local + kZipLocalSize + c.nameLength + localExtraLength;
    item->flags = c.flags | localFlags;
    if (item->dataOffset + c.compSize > m_size)
        return ZipErrCorrupt;
    if (c.method == 8 && c.uncSize > c.compSize * kMaxInflateRatio + 1024)
        return ZipErrCorrupt;
    // Stored data is its own size; an unencrypted stored entry claiming two sizes is a lie.
    if (c.method == 0 && (item->flags & 0x0001) == 0 && c.compSize != c.uncSize)
        return ZipErrCorrupt;
    ApplyUtTimes(extra, &item->entry);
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

ZipResult ZipReader::GetCentralItem(int index, ZipEntry* entry) {
    if (!m_open || !entry || index < 0 || index >= m_count)
        return ZipErrArgs;
    if (m_refused != ZipOk)
        return m_refused;
    ZipCentralHeader c;
    Item item;
    if (ZipResult r = DescribeCentral(index, c, item); r != ZipOk)
        return r;
    *entry = item.entry;
    return ZipOk;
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
    m_count = 0;
    m_cached.reset();
    m_cachedIndex = -1;
    m_positions.clear();
    m_peek.clear();
    m_peekStart = 0;
    m_refused = ZipOk;
    return ZipOk;
}
