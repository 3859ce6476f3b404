#include "base/atomic_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxLinkHops = 40; // as the kernel's own limit

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The process's umask without changing it (umask() would race with other threads).
mode_t CurrentUmask() {
    std::FILE* status = std::fopen("/proc/self/status", "re");
    mode_t mask = 022;
    if (!status)
        return mask;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        unsigned value;
        if (std::sscanf(line, "Umask: %o", &value) == 1) {
            mask = static_cast<mode_t>(value);
            break;
        }
    }
    std::fclose(status);
    return mask;
}

// Syncs the folder so that the rename itself survives a crash. File systems that cannot sync a
// folder say EINVAL; their renames are as durable as they get.
bool SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

} // namespace

std::string ResolveWriteTarget(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        char buffer[PATH_MAX];
        ssize_t n = ::readlink(current.c_str(), buffer, sizeof buffer - 1);
        if (n <= 0)
            return current;
        std::string next(buffer, static_cast<size_t>(n));
        current = next[0] == '/' ? next : FolderOf(current) + "/" + next;
    }
    return path;
}

AtomicFile::AtomicFile(const std::string& path) {
    if (path.empty() || path.back() == '/') {
        m_error = "no file name";
        return;
    }
    m_target = ResolveWriteTarget(path);
    struct stat old;
    mode_t mode;
    if (::stat(m_target.c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode)) {
            errno = EISDIR;
            SetError("cannot write");
            return;
        }
        // The rename would replace a file the user may not write; refuse as writing in place
        // would.
        if (::access(m_target.c_str(), W_OK) != 0) {
            SetError("cannot write");
            return;
        }
        mode = old.st_mode & 07777;
    } else {
        mode = 0666 & ~CurrentUmask();
    }
    m_temp = FolderOf(m_target) + "/." + NameOf(m_target) + ".XXXXXX";
    m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
    if (m_fd < 0) {
        SetError("cannot create a temporary file beside");
        m_temp.clear();
        return;
    }
    if (::fchmod(m_fd, mode) != 0)
        SetError("cannot set the mode of");
}

AtomicFile::~AtomicFile() {
    Abandon();
}

void AtomicFile::SetError(const char* what) {
    if (m_error.empty())
        m_error = std::string(what) + " " + m_target + ": " + std::strerror(errno);
}

void AtomicFile::Fail(const std::string& reason) {
    if (m_error.empty())
        m_error = reason.empty() ? "cannot write " + m_target : reason;
}

bool AtomicFile::Write(std::string_view bytes) {
    while (ok() && !bytes.empty()) {
        ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            SetError("cannot write");
            break;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return ok();
}

bool AtomicFile::Commit() {
    if (!ok())
        return false;
    if (::fsync(m_fd) != 0)
        SetError("cannot write");
    int closed = ::close(m_fd);
    m_fd = -1;
    if (closed != 0)
        SetError("cannot write");
    if (!m_error.empty())
        return false;
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        SetError("cannot replace");
        return false;
    }
    m_temp.clear();
    if (!SyncFolder(FolderOf(m_target))) {
        SetError("cannot sync the folder of");
        return false;
    }
    return true;
}

void AtomicFile::Abandon() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
    m_temp.clear();
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error) {
    AtomicFile file(path);
    bool done = file.Write(bytes) && file.Commit();
    if (!done && error)
        *error = file.error();
    return done;
}
