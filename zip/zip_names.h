#pragma once

// Entry-name rules shared by the writer, the reader and the archive routines.

#include <string>
#include <string_view>

// Names whose last extension is already a compressed format are stored, not deflated.
bool HasStoredSuffix(std::string_view name);

// Removes drive prefixes, leading separators and everything up to a "/../"-like part from the
// front of a stored name, repeatedly, as the reader describes entries.
std::string CleanEntryName(std::string_view name);

// Whether a target path stays below the base folder: relative, no drive letter, no ".." part
// (either separator counts), not empty.
bool IsSafeRelativePath(std::string_view path);

// Case-insensitive comparison of GBK names: ASCII letters fold, a double-byte character's two
// bytes are compared exactly.
bool ZipNameEqualsNoCase(std::string_view a, std::string_view b);
