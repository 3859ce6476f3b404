#include "zip/zip_io.h"

#include <cerrno>
#include <unistd.h>

bool WriteAllFd(int fd, const uint8_t* data, size_t n) {
    while (n > 0) {
        ssize_t done = ::write(fd, data, n);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}
