#pragma once

// The in-process Lua compiler: the stand-alone compiler's front end as a function. It compiles
// one file, reports a load error through an ILog as line, file and text, and writes the chunk in
// the device form (4-byte size_t, scrambled by file offset, see chunk_scramble.h).
//
// The driver's options, its sink and g_strCompileSource are process-wide: every caller takes
// LuacLock() around setting g_strCompileSource and calling LuacMain, so compiles never overlap.

#include "base/ilog.h"

#include <mutex>
#include <string>
#include <string_view>

struct lua_State;

// Display name (GBK) under which the next compile error is reported; emptied after each
// reported error. Only touched under LuacLock().
extern std::string g_strCompileSource;

std::recursive_mutex& LuacLock();

// argv: "do", "-o", output path, input path, then a null entry (the stand-alone compiler's
// options "-l" (accepted, lists nothing), "-p", "-s", "-v", "--" and "-" are understood too).
// Returns 0 on success, 1 on failure. Takes LuacLock() itself.
int LuacMain(const char* const* argv, ILog* log);

// Compiles source held in memory as LuacMain compiles a file, without touching the disk: the
// chunk is named `chunkName` as Lua names chunks ("@脚本/main.lua" reads "脚本/main.lua" in
// messages and on the device); a load error goes to log under g_strCompileSource (or the chunk's
// name) and to standard error after "do: ". On success, and when deviceChunk is not null, it
// receives the chunk in the device form. Returns 0 on success, 1 on failure. Takes LuacLock().
int LuacCompileBuffer(std::string_view source, const std::string& chunkName, ILog* log,
                      std::string* deviceChunk);

// True when the file's text, as the device runs it (UTF-8, see ScriptTextAsUtf8Checked), loads as
// a Lua chunk. On false, line and message (UTF-8, with its leading space) are set when the error
// names the file and a line; a file neither UTF-8 nor GBK gives the line of its first such byte.
bool CheckLuaSyntax(const std::string& path, int* line, std::string* message);

// The auxiliary library's file loader, written out: "@name" chunk names ("=stdin" for a null
// name), "cannot open/reopen/read NAME: ERROR" messages, a byte-order mark and a first "#" line
// skipped, binary chunks reopened in binary mode. Pushes the function or the error message.
int LuacLoadFile(lua_State* L, const char* filename);

// The text of a stack value: nil and an empty slot read "null", strings as they are, numbers as
// their text; anything else gives nullptr.
const char* LuacToString(lua_State* L, int index);

// The file loader's rules over bytes in memory: a byte-order mark and a first "#" line skipped
// (line numbers kept), binary chunks taken as they are. Pushes the function or the error.
int LuacLoadBuffer(lua_State* L, const char* data, size_t size, const char* chunkName);
// Where the chunk proper starts after a byte-order mark and a first "#" line (*comment: there
// was such a line).
size_t LuacSkipPrefix(const char* data, size_t size, bool* comment);

// One load error split into its parts. `chunkId` is the name Lua shows for the chunk (for a
// file, its path, shortened by Lua when long); `fileName` the name the loader was given.
struct CompileError {
    int line = 0;
    std::string file;
    std::string text; // keeps its leading space
};
bool SplitCompileError(const std::string& message, const std::string& chunkId,
                       const std::string& fileName, CompileError* out);
