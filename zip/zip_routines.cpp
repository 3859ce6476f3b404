#include "zip/zip_routines.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <set>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/atomic_file.h"
#include "base/gbk.h"
#include "zip/zip_copy.h"
#include "zip/zip_names.h"

namespace {

// The routines' only trace of a failure, for a developer watching the program's error output.
void DebugText(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

std::string Trim(const std::string& s) {
    const char* space = " \t\r\n\v\f";
    size_t first = s.find_first_not_of(space);
    if (first == std::string::npos)
        return "";
    return s.substr(first, s.find_last_not_of(space) - first + 1);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

bool Readable(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return ok;
}

// The entry's name in UTF-8: archives keep GBK names unless they mark them as UTF-8.
std::string Utf8Name(const ZipEntry& e) {
    return e.utf8 ? e.name : GbkToUtf8(e.name);
}

// A new archive written through the program's one atomic writer: beside `target`, renamed over
// it only when complete (a failure leaves the old file untouched), through a link to the file it
// names, with the old file's mode, synced.
class ArchiveRewrite {
public:
    explicit ArchiveRewrite(const std::string& target) : m_file(target) {
        if (m_file.ok())
            m_writer = ZipCreateHandle(m_file.fd());
    }

    ~ArchiveRewrite() {
        if (m_writer)
            ZipClose(m_writer);
    }

    ZipHandle* writer() const { return m_writer; }

    ZipResult Commit() {
        ZipResult r = ZipClose(m_writer);
        m_writer = nullptr;
        if (r != ZipOk) {
            m_file.Fail(FormatZipMessage(r));
            return r;
        }
        return m_file.Commit() ? ZipOk : ZipErrWrite;
    }

private:
    AtomicFile m_file;
    ZipHandle* m_writer = nullptr;
};

// Copies every entry of `reader` that `keep` accepts into `writer` in its compressed form, so
// memory stays bounded by the copy buffers whatever sizes the entries declare; folder entries
// with a name are copied unless `dropFolders`. `rename` gives the name to write, or none to keep
// the entry's own byte for byte. The choice reads only the central directory: an entry dropped
// is never read, whatever its local header holds.
template <typename Keep, typename Rename>
ZipResult CopyEntries(ZipHandle* reader, ZipHandle* writer, bool dropFolders, Keep keep,
                      Rename rename) {
    ZipEntry e;
    if (ZipResult r = UnzipGetItem(reader, -1, &e); r != ZipOk)
        return r;
    int count = e.index;
    for (int i = 0; i < count; i++) {
        if (ZipResult r = ZipDescribeCentral(reader, i, &e); r != ZipOk)
            return r;
        if (!keep(e))
            continue;
        if ((e.attr & ZipAttrDirectory) && (dropFolders || e.name[0] == '\0'))
            continue;
        std::optional<ZipName> name = rename(e);
        if (ZipResult r = ZipCopyEntry(reader, i, writer, name ? &*name : nullptr); r != ZipOk)
            return r;
    }
    return ZipOk;
}

// A name held in UTF-8 as a resource package stores it: GBK (GbkEntryName), or the UTF-8 itself,
// marked, when a reader would take the GBK bytes for other text (they look like UTF-8). False
// when GBK cannot hold one of its characters.
bool PackageEntryName(const std::string& utf8, ZipName* name) {
    std::string gbk;
    if (utf8.empty() || !GbkEntryName(utf8, &gbk))
        return false;
    if (LooksLikeUtf8(gbk))
        *name = ZipName{EntryNameWithSlashes(utf8), true, true};
    else
        *name = ZipName{gbk, true, false};
    return true;
}

std::optional<ZipName> KeepName(const ZipEntry&) {
    return std::nullopt;
}

std::optional<ZipName> Utf8EntryName(const ZipEntry& e) {
    return ZipName{Utf8Name(e), false, true};
}

// Copies `archive` into a rewrite without the entries `drop` names, then adds `file` (if any)
// under `entryName`. Every name of `drop` must have met an entry when `dropMustFind`, else
// nothing is written and the result is ZipErrNotFound.
ZipResult RewriteArchive(const std::string& archive, const std::vector<std::string>& drop,
                         bool dropMustFind, const std::string& file, const ZipName& entryName) {
    if (!Exists(archive)) {
        if (ZipHandle* h = ZipCreateFile(archive))
            ZipClose(h);
    }
    if (!Readable(archive) || (!file.empty() && !Readable(file)))
        return ZipErrOpenFile;
    ZipHandle* reader = UnzipOpen(archive);
    if (!reader)
        return ZipErrRead;
    ArchiveRewrite out(archive);
    if (!out.writer()) {
        UnzipClose(reader);
        return ZipErrWrite;
    }
    std::vector<bool> found(drop.size(), false);
    auto keep = [&drop, &found](const ZipEntry& e) {
        std::string name = Utf8Name(e);
        bool kept = true;
        for (size_t i = 0; i < drop.size(); i++) {
            if (ZipNameEqualsNoCase(name, drop[i])) {
                found[i] = true;
                kept = false;
            }
        }
        return kept;
    };
    ZipResult r = CopyEntries(reader, out.writer(), false, keep, KeepName);
    if (r == ZipOk && dropMustFind && std::find(found.begin(), found.end(), false) != found.end())
        r = ZipErrNotFound;
    if (r == ZipOk && !file.empty())
        r = ZipAddFileNamed(out.writer(), entryName, file);
    ZipResult closed = UnzipClose(reader);
    if (r == ZipOk)
        r = closed;
    if (r != ZipOk)
        return r;
    return out.Commit();
}

} // namespace

int ZipPath(const std::string& path, const std::string& folderName) {
    std::string target = Trim(path);
    if (target.empty()) {
        DebugText("文件路径为空");
        return 0;
    }
    ZipName folder;
    if (!folderName.empty() && !PackageEntryName(folderName, &folder))
        return 0;
    ArchiveRewrite out(target);
    if (!out.writer()) {
        DebugText("创建压缩文件失败");
        return 0;
    }
    if (!folder.bytes.empty() && ZipAddDirectoryNamed(out.writer(), folder) != ZipOk)
        return 0;
    return out.Commit() == ZipOk ? 1 : 0;
}

int UnzipAll(const std::string& archive, const std::string& folder, const std::string& names) {
    std::set<std::string> wanted;
    size_t start = 0;
    while (start <= names.size()) {
        size_t bar = names.find('|', start);
        if (bar == std::string::npos)
            bar = names.size();
        if (bar > start)
            wanted.insert(names.substr(start, bar - start));
        start = bar + 1;
    }
    ZipHandle* reader = UnzipOpen(archive);
    if (!reader) {
        DebugText("打开Zip文件失败！");
        return 0;
    }
    UnzipSetBaseDir(reader, folder);
    ZipEntry e;
    if (UnzipGetItem(reader, -1, &e) != ZipOk) {
        UnzipClose(reader);
        return 0;
    }
    int count = e.index;
    for (int i = 0; i < count; i++) {
        if (UnzipGetItem(reader, i, &e) != ZipOk) {
            UnzipClose(reader);
            return 0;
        }
        std::string name = Utf8Name(e);
        if (!wanted.empty() && wanted.count(name) == 0)
            continue;
        if (ZipResult r = UnzipItem(reader, i, name); r != ZipOk) {
            DebugText("UnzipItem " + name + " error: " + FormatZipMessage(r));
            UnzipClose(reader);
            return 0;
        }
    }
    UnzipClose(reader);
    return 1;
}

int ZipConvertNamesToUtf8(const std::string& source, const std::string& target) {
    if (!Readable(source))
        return 0;
    ZipHandle* reader = UnzipOpen(source);
    if (!reader)
        return 0;
    ArchiveRewrite out(target);
    if (!out.writer()) {
        UnzipClose(reader);
        return 0;
    }
    auto all = [](const ZipEntry&) { return true; };
    ZipResult r = CopyEntries(reader, out.writer(), true, all, Utf8EntryName);
    ZipResult closed = UnzipClose(reader);
    if (r != ZipOk || closed != ZipOk)
        return 0;
    return out.Commit() == ZipOk ? 1 : 0;
}

int ZipConvertNamesToUtf8(const std::string& source, std::string* bytes) {
    if (!Readable(source))
        return 0;
    ZipHandle* reader = UnzipOpen(source);
    if (!reader)
        return 0;
    // The copy is built in anonymous memory, never on disk.
    int fd = ::memfd_create("quobin-package", MFD_CLOEXEC);
    ZipHandle* writer = fd >= 0 ? ZipCreateHandle(fd) : nullptr;
    auto all = [](const ZipEntry&) { return true; };
    ZipResult r = writer ? CopyEntries(reader, writer, true, all, Utf8EntryName) : ZipErrWrite;
    ZipResult closed = UnzipClose(reader);
    if (writer) {
        ZipResult finished = ZipClose(writer);
        if (r == ZipOk)
            r = finished;
    }
    if (r == ZipOk)
        r = closed;
    std::string copy;
    off_t size = r == ZipOk ? ::lseek(fd, 0, SEEK_END) : -1;
    if (size >= 0) {
        copy.resize(static_cast<size_t>(size));
        if (::pread(fd, copy.data(), copy.size(), 0) != size)
            r = ZipErrRead;
    } else {
        r = ZipErrRead;
    }
    if (fd >= 0)
        ::close(fd);
    if (r != ZipOk)
        return 0;
    *bytes = std::move(copy);
    return 1;
}

ZipResult ZipAddOrReplaceFile(const std::string& archive, const std::string& file,
                              const std::string& entryName) {
    ZipName name;
    if (!PackageEntryName(entryName, &name))
        return ZipErrArgs;
    return RewriteArchive(archive, {entryName}, false, file, name);
}

ZipResult ZipDeleteItems(const std::string& archive, const std::vector<std::string>& names) {
    return RewriteArchive(archive, names, true, "", ZipName{});
}
