#pragma once

// Entry-name rules shared by the writer, the reader and the archive routines.

#include <string>
#include <string_view>

// The name with "/" for every "\" that is a separator. In UTF-8 text (ASCII included) every "\"
// is one. In a name of another code page (GBK) only a "\" that stands for itself is: 0x5C is
// also the second byte of 116 GBK characters (淺, 禱, 籠, ...), which must survive.
std::string EntryNameWithSlashes(std::string_view name);

// The GBK form of an entry name the program holds in UTF-8: its "\" separators become "/" before
// the conversion, never after it. False when GBK cannot hold one of its characters.
bool GbkEntryName(std::string_view utf8, std::string* gbk);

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
