#pragma once

// The program's archive routines: make, unpack and rewrite resource packages, the packed script
// and the UI preview archive. Paths are UTF-8; entry names inside the archives are GBK.

#include <string>
#include <vector>

#include "zip/zip.h"

// A new archive at `path` holding one folder entry `folderName` (none when empty). 1 done, 0
// failed.
int ZipPath(const std::string& path, const std::string& folderName);

// Extracts the entries named in `names` ("|"-separated UTF-8 names; empty: every entry) below
// `folder`. The first failing entry ends the routine. 1 done, 0 failed.
int UnzipAll(const std::string& archive, const std::string& folder, const std::string& names);

// Writes `target` as a copy of `source` whose file entries are named in UTF-8; folder entries are
// dropped. 1 done, 0 failed.
int ZipConvertNamesToUtf8(const std::string& source, const std::string& target);
// The same copy into *bytes, made in memory. 1 done, 0 failed (*bytes untouched).
int ZipConvertNamesToUtf8(const std::string& source, std::string* bytes);

// Rewrites `archive` without the entry `entryName` (UTF-8, case-insensitive) and, when `file` is
// not empty, with that file added last under `entryName` in GBK (ZipErrArgs when GBK cannot hold
// it; in UTF-8, marked, when its GBK bytes would read back as other text). A missing archive is
// created. The other entries are copied byte for byte, names included.
ZipResult ZipAddOrReplaceFile(const std::string& archive, const std::string& file,
                              const std::string& entryName);

// Rewrites `archive` without every entry named in `names` (UTF-8, case-insensitive), the others
// copied byte for byte. A name that meets no entry gives ZipErrNotFound, the archive untouched.
ZipResult ZipDeleteItems(const std::string& archive, const std::vector<std::string>& names);
