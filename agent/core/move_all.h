#pragma once

// The loop around read, write, send and recv that moves a whole buffer.

#include <cerrno>
#include <cstddef>
#include <sys/types.h>

// Calls move(bytes, length) for what is left until all of it is moved; false on an error or the
// peer's end. Interrupted calls are repeated.
template <typename Byte, typename Move> bool MoveAll(Byte* bytes, size_t length, Move move) {
    while (length > 0) {
        ssize_t n = move(bytes, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        length -= size_t(n);
    }
    return true;
}
