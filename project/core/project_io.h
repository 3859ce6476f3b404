#pragma once

// Small file helpers of the project code.

#include <cstdint>
#include <string>

// Reads a regular file whole; false for a folder, a missing file or one larger than max_bytes.
bool ReadRegularFile(const std::string& path, std::string* out,
                     std::uint64_t max_bytes = std::uint64_t(1) << 30);
// Creates one folder (its parent must exist); true when it was made.
bool MakeFolder(const std::string& path);
