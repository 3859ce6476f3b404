#include "editor/core/gbk_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/gbk.h"

namespace {

constexpr size_t kPieceBytes = 256 * 1024;

std::string SystemError(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// Closes the descriptor on every path out.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

size_t GbkSafePrefix(std::string_view gbk) {
    for (size_t i = gbk.size(); i > 0; --i)
        if (static_cast<unsigned char>(gbk[i - 1]) < 0x40)
            return i;
    return 0;
}

size_t Utf8SafePrefix(std::string_view utf8) {
    for (size_t i = utf8.size(); i > 0; --i)
        if ((static_cast<unsigned char>(utf8[i - 1]) & 0xC0) != 0x80)
            return i - 1;
    return 0;
}

bool ReadGbkFileAsUtf8(const std::string& path, const std::function<void(std::string_view)>& sink,
                       std::string* error) {
    Fd file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0) {
        *error = SystemError("cannot open", path);
        return false;
    }
    std::string pending; // bytes read but not yet converted
    std::string buffer(kPieceBytes, '\0');
    while (true) {
        ssize_t n = ::read(file.fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = SystemError("cannot read", path);
            return false;
        }
        if (n == 0)
            break;
        pending.append(buffer.data(), static_cast<size_t>(n));
        size_t safe = GbkSafePrefix(pending);
        if (safe == 0)
            continue; // no boundary yet: keep collecting
        sink(GbkToUtf8Lossless(std::string_view(pending).substr(0, safe)));
        pending.erase(0, safe);
    }
    if (!pending.empty())
        sink(GbkToUtf8Lossless(pending));
    return true;
}

bool WriteUtf8AsGbkFile(const std::string& target, std::string_view utf8, std::string* error) {
    // A link is written through: the file it names is replaced, the link stays.
    std::string path = target;
    if (char* real = ::realpath(target.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    // Renaming would replace a file the user may not write; refuse as writing in place would.
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) {
        *error = SystemError("cannot write", target);
        return false;
    }
    std::string temp = path + ".XXXXXX";
    Fd file;
    file.fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (file.fd < 0) {
        *error = SystemError("cannot create a temporary file for", path);
        return false;
    }
    struct stat old {};
    mode_t mode = 0;
    if (::stat(path.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(file.fd, mode) == 0;
    while (ok && !utf8.empty()) {
        size_t take = utf8.size();
        if (take > kPieceBytes) {
            take = Utf8SafePrefix(utf8.substr(0, kPieceBytes + 1));
            if (take == 0)
                take = kPieceBytes; // no character starts here: malformed, converted byte-wise
        }
        ok = WriteAll(file.fd, Utf8ToGbkLossless(utf8.substr(0, take)));
        utf8.remove_prefix(take);
    }
    ok = ok && ::fsync(file.fd) == 0;
    int closeResult = ::close(file.fd);
    file.fd = -1;
    ok = ok && closeResult == 0 && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        *error = SystemError("cannot write", path);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}
