#pragma once

// Resource packages (".rc"): zip archives whose files lie under "res/". Every operation goes
// straight to the archive on disk. Names here are UTF-8 and relative to "res/"; inside the
// archive they are GBK, as the Windows tools write them.

#include <cstdint>
#include <string>
#include <vector>

#include "zip/zip.h"

// The folder every file of a package lies in.
constexpr char kResFolderPrefix[] = "res/";

struct ResPackageFile {
    std::string name;  // below "res/"; a file of a subfolder as "sub/name"
    uint32_t size = 0; // uncompressed bytes
};

// The package's files in archive order; folder entries and entries outside "res/" are left out.
// ZipOk when every entry was read. Otherwise `files` holds the entries read before the failure
// and the result says why: ZipErrNotFound for a missing file, ZipErrCorrupt for a file that is
// not a readable zip archive, or the reader's code for an entry that could not be read.
ZipResult ListResPackage(const std::string& package, std::vector<ResPackageFile>* files);

// The user's text for a listing failure of ListResPackage.
std::string DescribeResPackageError(const std::string& package, ZipResult code);

// "res/" + name.
std::string ResEntryName(const std::string& name);
// The name a file from disk gets in a package: the last part of its path.
std::string ResNameOfDiskFile(const std::string& path);
// The icon key of a name: "." and the extension of its last part; "" when it has none.
std::string ResIconKey(const std::string& name);
// The name with ASCII letters folded: two names denote the same entry when their keys are equal,
// as the archive routines compare GBK names (other characters never hold ASCII bytes in UTF-8).
std::string ResNameKey(const std::string& name);
bool SameResName(const std::string& a, const std::string& b);

// Puts `file` into the package as "res/" + name, replacing an entry of that name. A missing
// package is created. The package is rewritten whole; on failure it stays as it was.
ZipResult AddFileToResPackage(const std::string& package, const std::string& file,
                              const std::string& name);
// Removes the entries "res/" + each name. On failure the package stays as it was.
ZipResult DeleteFromResPackage(const std::string& package, const std::vector<std::string>& names);
// Replaces the package by an archive without entries. On failure the old file stays.
bool ClearResPackage(const std::string& package);
// Extracts the named files (as "res/name" below `folder`), or every entry when `names` is empty.
// False when the package cannot be read or any chosen entry cannot be extracted.
bool ExtractFromResPackage(const std::string& package, const std::string& folder,
                           const std::vector<std::string>& names);

// The size column's text: "%dM", "%dKB" or "%d字节", whole units rounded down.
std::string FormatResFileSize(uint64_t size);
