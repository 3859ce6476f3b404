#include "agent/core/work_root.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char kPrefix[] = "quobin-agent-";
// A folder this young may belong to an agent that has made it but not yet locked it.
constexpr time_t kYoungSeconds = 10;
} // namespace

int RemoveStaleWorkRoots(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    time_t now = time(nullptr);
    while (dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, kPrefix, sizeof kPrefix - 1) != 0)
            continue;
        struct stat info {};
        if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
            now - info.st_mtime < kYoungSeconds)
            continue;
        int fd = openat(dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(folder) / entry->d_name, ignored);
            ++removed;
        }
        close(fd);
    }
    closedir(dir);
    return removed;
}

bool OwnWorkRoot::Make(std::string* error) {
    std::string temp = std::filesystem::temp_directory_path();
    RemoveStaleWorkRoots(temp);
    std::string pattern = temp + "/" + kPrefix + "XXXXXX";
    if (!mkdtemp(pattern.data())) {
        *error = "cannot make a work folder in " + temp + ": " + std::strerror(errno);
        return false;
    }
    m_path = pattern;
    m_lockFd = open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_lockFd >= 0)
        flock(m_lockFd, LOCK_EX | LOCK_NB);
    return true;
}

OwnWorkRoot::~OwnWorkRoot() {
    if (!m_path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    if (m_lockFd >= 0)
        close(m_lockFd);
}
