// The reader's extracting half: reading an entry's data (stored or inflated by zlib) with its
// size and CRC checked, to a file below the base folder, to a descriptor, into memory, or as
// compressed bytes for a copy.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zip/crc32.h"
#include "zip/zip_io.h"
#include "zip/zip_names.h"
#include "zip/zip_reader_state.h"
#include "zip/zip_time.h"

namespace {

constexpr size_t kExtractChunk = 0x40000; // inflated output written at a time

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
                size_t take = static_cast<size_t>(std::min<uint64_t>(kZipReadChunk, rs.compLeft));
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
    raw->storedName = item.storedName;
    raw->utf8Name = entry.utf8;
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

namespace {

// A new file beside the target, under a name of its own, that the extraction fills; *name gets
// its name. -1 when none can be made.
int CreateBesideTarget(int folderFd, std::string* name) {
    static std::atomic<unsigned> s_serial{0};
    for (int attempt = 0; attempt < 100; attempt++) {
        *name = ".quobin-unzip-" + std::to_string(getpid()) + "-" + std::to_string(s_serial++);
        int fd = openat(folderFd, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Gives the extracted file the entry's read-only and executable bits and its times.
void ApplyEntryMode(int fd, const ZipEntry& entry, bool executable) {
    struct stat st {};
    if (fstat(fd, &st) == 0) {
        mode_t mode = st.st_mode & 07777;
        if (entry.attr & ZipAttrReadOnly)
            mode &= ~0222;
        if (executable)
            mode |= (mode & 0444) >> 2;
        if (mode != (st.st_mode & 07777))
            fchmod(fd, mode);
    }
    timespec times[2] = {ZipUnixFromFileTime(entry.atime), ZipUnixFromFileTime(entry.mtime)};
    futimens(fd, times);
}

} // namespace

// The entry goes to a new file beside the target, renamed over it only once its size and CRC
// have checked: a damaged entry leaves the file it would have replaced as it was.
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
    // A link in the leaf's place is refused, a folder there cannot be replaced.
    struct stat st {};
    if (fstatat(folderFd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode))
            return ZipErrUnsafePath;
        if (S_ISDIR(st.st_mode))
            return ZipErrOpenFile;
    }
    std::string partName;
    int fd = CreateBesideTarget(folderFd, &partName);
    if (fd < 0)
        return ZipErrOpenFile;
    ZipResult r = OpenEntry(index);
    if (r == ZipOk)
        r = CopyEntryToFd(fd);
    CloseEntry();
    if (r == ZipOk)
        ApplyEntryMode(fd, entry, m_cached->executable);
    if (::close(fd) != 0 && r == ZipOk)
        r = ZipErrWrite;
    if (r == ZipOk && renameat(folderFd, partName.c_str(), folderFd, leaf.c_str()) != 0)
        r = ZipErrOpenFile;
    if (r != ZipOk)
        unlinkat(folderFd, partName.c_str(), 0); // never leave a partial file behind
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
