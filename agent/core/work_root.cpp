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
const char kLockName[] = ".lock";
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
        int root =
            openat(dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (root < 0)
            continue;
        // Without the lock file it is no folder of ours, or one whose owner cannot be told.
        int lock = openat(root, kLockName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        close(root);
        if (lock < 0)
            continue;
        if (flock(lock, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(folder) / entry->d_name, ignored);
            ++removed;
        }
        close(lock);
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
    m_lockFd = open((m_path + "/" + kLockName).c_str(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_lockFd < 0 || flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        *error = m_path + ": cannot lock: " + std::strerror(errno);
        return false;
    }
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
