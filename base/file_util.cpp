#include "base/file_util.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "base/atomic_file.h"
#include "base/path_parts.h"
#include "base/text_util.h"

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

size_t LastSeparator(const std::string& path) {
    return path.find_last_of("/\\");
}

std::string NameOf(const std::string& path) {
    size_t cut = LastSeparator(path);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release() {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// Removes everything inside the open directory; links are removed, never followed.
// Returns the errno of the first removal that failed (0 when none did), the reason the user
// should hear rather than the "not empty" of the folder that could not go afterwards.
int RemoveContents(int dirFd) {
    int listFd = ::dup(dirFd);
    if (listFd < 0)
        return errno;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        int error = errno;
        ::close(listFd);
        return error;
    }
    int first = 0;
    auto note = [&first](bool ok) {
        if (!ok && first == 0)
            first = errno;
    };
    while (struct dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat st;
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            Fd sub(::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub.get() >= 0) {
                int inner = RemoveContents(sub.get());
                if (inner != 0 && first == 0)
                    first = inner;
            }
            note(::unlinkat(dirFd, name, AT_REMOVEDIR) == 0);
        } else {
            note(::unlinkat(dirFd, name, 0) == 0);
        }
    }
    ::closedir(dir);
    return first;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool IsForbiddenNameChar(unsigned char c) {
    return c < 0x20 || c == 0x7F || std::strchr("\\/:,;*?\"<>|.", c) != nullptr;
}

bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CompareText(a, b, true, 0) == 0;
}

} // namespace

std::string GetFolderOfPath(const std::string& path) {
    size_t cut = LastSeparator(path);
    return cut == std::string::npos ? path : path.substr(0, cut + 1);
}

std::string GetFileNameOfPath(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return std::string();
    return NameOf(path);
}

std::string GetFileTitleOfPath(const std::string& path) {
    std::string name = GetFileNameOfPath(path);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string GetFileExtension(const std::string& path) {
    // Only a dot of the last name counts: "a.d/Makefile" has no extension.
    size_t dot = path.rfind('.');
    size_t cut = LastSeparator(path);
    if (dot == std::string::npos || (cut != std::string::npos && dot < cut))
        return path;
    return path.substr(dot + 1);
}

void SplitPath(const std::string& path, std::string* folder, std::string* extension,
               std::string* name) {
    size_t cut = LastSeparator(path);
    std::string dir = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    std::string file = cut == std::string::npos ? path : path.substr(cut + 1);
    size_t dot = file.rfind('.');
    if (extension)
        *extension = dot == std::string::npos ? std::string() : file.substr(dot);
    if (name)
        *name = dot == std::string::npos ? file : file.substr(0, dot);
    if (folder) {
        if (dir.size() > 1 && IsSeparator(dir.back()))
            dir.pop_back();
        struct stat st;
        bool exists = !dir.empty() && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        *folder = exists ? dir : std::string();
    }
}

bool IsDirectory(const std::string& path) {
    std::string p = path;
    if (p.size() > 1 && p.back() == '/')
        p.pop_back();
    struct stat st;
    return !p.empty() && ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateNewFile(const std::string& path) {
    if (path.empty())
        return false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    return ::close(fd) == 0;
}

bool EnsureSubfolder(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return false;
    std::string path = folder;
    if (!IsSeparator(path.back()))
        path.push_back('/');
    path += name;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return false;
    return ::mkdir(path.c_str(), 0777) == 0;
}

bool CanDeleteFolder(const std::string& folder) {
    if (folder.empty() || folder[0] != '/')
        return false;
    PathParts parts(folder);
    if (parts.Text().empty())
        return false; // the root
    std::string path = parts.Native();
    std::string home = GetHomeFolder();
    return !SameFile(path, "/") &&
           (home.empty() || (PathParts(home) != parts && !SameFile(path, home)));
}

bool DeleteFolder(const std::string& folder) {
    if (!CanDeleteFolder(folder))
        return false;
    std::string path = PathParts(folder).Native();
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    Fd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0)
        return false;
    int first = RemoveContents(dir.get());
    if (::rmdir(path.c_str()) == 0)
        return true;
    if (first != 0)
        errno = first;
    return false;
}

std::string ReadTextFile(const std::string& path) {
    std::string bytes;
    if (!ReadWholeFile(path, &bytes))
        return std::string();
    size_t nul = bytes.find('\0');
    if (nul != std::string::npos)
        bytes.resize(nul);
    return bytes;
}

bool ReadWholeFile(const std::string& path, std::string* bytes) {
    if (path.empty())
        return false;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    std::string data;
    if (st.st_size > 0)
        data.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        data.append(buffer, static_cast<size_t>(n));
    }
    if (data.empty())
        return false;
    *bytes = std::move(data);
    return true;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
    return WriteFileAtomic(path, bytes);
}

bool WriteTextFile(const std::string& path, const std::string& text) {
    return WriteWholeFile(path, text);
}

bool WriteUtf8File(const std::string& path, const std::string& ansiText) {
    return WriteWholeFile(path, AnsiToUtf8(ansiText));
}

bool ValidateFileName(std::string& name, const std::string& extension) {
    size_t start = name.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) {
        name.clear();
        return false;
    }
    name = name.substr(start, name.find_last_not_of(" \t\r\n") - start + 1);
    size_t cut = LastSeparator(name);
    std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    if (last.empty())
        return false;
    for (unsigned char c : last) {
        if (IsForbiddenNameChar(c))
            return false;
    }
    if (cut == std::string::npos)
        return true; // a bare name: the caller adds its own extension
    bool hasExtension =
        name.size() >= extension.size() &&
        EqualsIgnoringAsciiCase(name.substr(name.size() - extension.size()), extension);
    if (!EqualsIgnoringAsciiCase(extension, "*") && !hasExtension)
        name += extension;
    return true;
}

std::string GetHomeFolder() {
    const char* home = std::getenv("HOME");
    std::string folder;
    if (home && home[0] == '/') {
        folder = home;
    } else if (struct passwd* pw = ::getpwuid(::getuid())) {
        folder = pw->pw_dir ? pw->pw_dir : "";
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string GetLocalAppDataPath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string folder;
    if (data && data[0] == '/')
        folder = data;
    else
        folder = GetHomeFolder() + "/.local/share";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string CanonicalPath(const std::string& path) {
    if (path.empty())
        return path;
    std::string head = path;
    if (head[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd))
            return path;
        head = std::string(cwd) + "/" + head;
    }
    // Peel parts off the end until what is left exists; those parts follow the resolved rest.
    std::vector<std::string> tail;
    std::string resolved;
    for (;;) {
        while (head.size() > 1 && head.back() == '/')
            head.pop_back();
        if (char* real = ::realpath(head.c_str(), nullptr)) {
            resolved = real;
            std::free(real);
            break;
        }
        size_t slash = head.rfind('/');
        if (slash == std::string::npos || head == "/") {
            resolved = "/";
            break;
        }
        tail.push_back(head.substr(slash + 1));
        head = slash == 0 ? "/" : head.substr(0, slash);
    }
    for (auto part = tail.rbegin(); part != tail.rend(); ++part) {
        if (part->empty() || *part == ".")
            continue;
        if (*part == "..") {
            size_t slash = resolved.rfind('/');
            resolved = slash == 0 || slash == std::string::npos ? "/" : resolved.substr(0, slash);
            continue;
        }
        if (resolved.back() != '/')
            resolved += '/';
        resolved += *part;
    }
    return resolved;
}

FileStamp ReadFileStamp(const std::string& path) {
    FileStamp stamp;
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return stamp;
    stamp.exists = true;
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.inode = static_cast<uint64_t>(st.st_ino);
    stamp.size = static_cast<uint64_t>(st.st_size);
    stamp.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}
