#pragma once

// What a script run by the stand-in agent may reach: the Lua libraries a device script needs and
// nothing that reaches the host. Scripts come from whoever can reach the command port, so they
// get no commands, no environment, no native modules, no binary chunks of their own making, and
// files only inside their package's work folder.

#include <string>

struct lua_State;

// Opens base (with `load` for text chunks only, without `dofile` and `loadfile`), package (for
// require from the preload table only: no file-system or native searchers, no `loadlib`), string,
// table, math, utf8, coroutine, `os` with `time`, `clock`, `date` and `difftime`, and `io` with
// `open` and `type`. `io.open` opens relative names inside the folder workFd refers to (no "..",
// no symbolic links on the way), and absolute ones below workPath, the folder's path as the
// script is told it; workFd -1 leaves it no folder. The caller keeps workFd open while the state
// lives.
void OpenSandboxLibraries(lua_State* L, int workFd, const std::string& workPath = "");

// What io.open does: pushes a file handle of the name opened in the work folder with fopen's
// mode, or nil, the message and the error number.
int PushWorkFile(lua_State* L, const char* name, size_t nameLength, const char* mode);

// Makes the folders of the relative path inside the folder dirFd that are missing, following no
// symbolic link and no "..". False with errno set.
bool MakeFoldersInside(int dirFd, const std::string& path);

// Opens (or creates) the folder `name` inside the folder `root`, refusing a symbolic link.
// A descriptor, or -1 with a reason.
int OpenWorkFolder(const std::string& root, const std::string& name, std::string* error);

// Opens the relative path inside the folder dirFd as fopen's mode asks, following no symbolic
// link and no "..". A descriptor, or -1 with errno set (EACCES for a name that leaves the folder).
int OpenInsideFolder(int dirFd, const std::string& path, const std::string& mode);
