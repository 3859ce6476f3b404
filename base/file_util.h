#pragma once

// Path pieces, folder operations, whole-file reading and writing and name checks. Paths are
// UTF-8 native paths; the piece functions accept "/" and "\" as separators.

#include <cstdint>
#include <string>
#include <string_view>

// The text up to and including the last separator; the whole text when it has none.
std::string GetFolderOfPath(const std::string& path);
// The name (with extension) of the existing entry the path names; "" when there is none.
std::string GetFileNameOfPath(const std::string& path);
// GetFileNameOfPath without its last "." and what follows; "" when the entry does not exist.
std::string GetFileTitleOfPath(const std::string& path);
// The text after the last "." of the path; the whole text when it has no ".".
std::string GetFileExtension(const std::string& path);
// folder: the path's folder without a trailing separator, "" when that folder does not exist;
// extension: with its dot; name: without extension. Any out pointer may be null.
void SplitPath(const std::string& path, std::string* folder, std::string* extension,
               std::string* name);

// The path a file is known by, so that one file reached through links or ".." is one path:
// absolute (a relative path is taken from the working folder), links resolved as far as the path
// exists, the parts beyond that appended ("." dropped, ".." going up). "" stays "".
std::string CanonicalPath(const std::string& path);

// What tells whether a file was changed since it was read, without reading it: a rewrite changes
// its size or modification time, a replacement (a rename over it) its inode. Links are followed;
// anything but a regular file counts as missing.
struct FileStamp {
    bool exists = false;
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileStamp& o) const {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               modifiedNs == o.modifiedNs;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};
FileStamp ReadFileStamp(const std::string& path);

// True for a real directory (not a link to one). One trailing "/" is ignored.
bool IsDirectory(const std::string& path);
// Creates an empty file that must not exist yet.
bool CreateNewFile(const std::string& path);
// Creates folder/name; true only when it was newly created (false for an empty folder, an
// existing directory, or a failure).
bool EnsureSubfolder(const std::string& folder, const std::string& name);
// Deletes the folder with everything in it; links are removed, never followed. Refuses "", "/",
// relative paths and the home folder. True when the folder is gone; otherwise errno holds the
// reason of the first removal that failed.
bool DeleteFolder(const std::string& folder);
// The refusal rule of DeleteFolder alone: false for "", "/", relative paths and the home folder.
bool CanDeleteFolder(const std::string& folder);

// The file's bytes up to the first NUL; "" when it cannot be read whole.
std::string ReadTextFile(const std::string& path);
// The whole file; false (bytes untouched) for a missing, unreadable or empty file.
bool ReadWholeFile(const std::string& path, std::string* bytes);
// Writes the file atomically (base/atomic_file.h: through links, mode kept, synced); a failed
// write leaves the old file as it was. False when any byte could not be written.
bool WriteWholeFile(const std::string& path, std::string_view bytes);
bool WriteTextFile(const std::string& path, const std::string& text);
// ansiText is GBK (as read from a script file); the file gets it as UTF-8. Text that is
// already UTF-8 goes through WriteTextFile.
bool WriteUtf8File(const std::string& path, const std::string& ansiText);

// Trims blanks at both ends of name in place; false for an empty name or when the last name of
// the path holds a character that no file name may hold (\ / : , ; * ? " < > | . or a control
// character). When name holds a folder and extension is not "*" and name does not end with it
// (ignoring case), extension is appended.
bool ValidateFileName(std::string& name, const std::string& extension);

// The user's data folder ($XDG_DATA_HOME or ~/.local/share), without a trailing separator.
std::string GetLocalAppDataPath();
// The user's home folder, without a trailing separator ("" when unknown).
std::string GetHomeFolder();
