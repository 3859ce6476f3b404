#pragma once

// Small file helpers of the project code.

#include <cstdint>
#include <string>

// Reads a regular file whole; false for a folder, a missing file or one larger than max_bytes.
bool ReadRegularFile(const std::string& path, std::string* out,
                     std::uint64_t max_bytes = std::uint64_t(1) << 30);
// Writes the bytes to a temporary file beside the path and renames it over the path, so a failed
// write leaves the old file as it was.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);
// Creates one folder (its parent must exist); true when it was made.
bool MakeFolder(const std::string& path);
