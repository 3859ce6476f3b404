#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace testing_support {

// A folder nothing can be deleted from, for the scope of the object: without write permission,
// or for root (whom permissions do not stop) immutable. reason() is the errno a deletion then
// meets; 0 when the folder could not be made so.
class UndeletableFolder {
public:
    explicit UndeletableFolder(const std::filesystem::path& path) : m_path(path) {
        if (::geteuid() != 0) {
            std::filesystem::permissions(m_path, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::remove);
            m_reason = EACCES;
            return;
        }
        if (SetImmutable(true))
            m_reason = EPERM;
    }
    ~UndeletableFolder() {
        if (m_reason == EACCES)
            std::filesystem::permissions(m_path, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
        else if (m_reason == EPERM)
            SetImmutable(false);
    }
    int reason() const { return m_reason; }

private:
    bool SetImmutable(bool on) {
        int fd = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0)
            ::close(fd);
        return ok;
    }
    std::filesystem::path m_path;
    int m_reason = 0;
};

} // namespace testing_support
