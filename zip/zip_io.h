#pragma once

#include <cstddef>
#include <cstdint>

// Writes all n bytes to fd, retrying short writes and EINTR. False on any other failure.
bool WriteAllFd(int fd, const uint8_t* data, size_t n);
