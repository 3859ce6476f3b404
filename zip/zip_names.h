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

// Case-insensitive comparison of UTF-8 names: ASCII letters fold and "\" matches "/"; the bytes
// of every other character compare exactly (UTF-8 never reuses ASCII bytes inside a character).
bool ZipNameEqualsNoCase(std::string_view a, std::string_view b);
