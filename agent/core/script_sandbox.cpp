#include "agent/core/script_sandbox.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <lua.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kWorkFdKey = 0;
const char kWorkPathKey = 0;

// fopen's modes as the io library accepts them: [rwa]%+?b*
bool ParseMode(const std::string& mode, int* flags) {
    if (mode.empty())
        return false;
    size_t at = 1;
    bool plus = at < mode.size() && mode[at] == '+';
    if (plus)
        ++at;
    while (at < mode.size() && mode[at] == 'b')
        ++at;
    if (at != mode.size())
        return false;
    switch (mode[0]) {
    case 'r':
        *flags = plus ? O_RDWR : O_RDONLY;
        return true;
    case 'w':
        *flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        return true;
    case 'a':
        *flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        return true;
    default:
        return false;
    }
}

int CloseFile(lua_State* L) {
    auto* stream = static_cast<luaL_Stream*>(luaL_checkudata(L, 1, LUA_FILEHANDLE));
    int result = std::fclose(stream->f);
    return luaL_fileresult(L, result == 0, nullptr);
}

// io.open(name [, mode]) inside the work folder.
int IoOpen(lua_State* L) {
    size_t length = 0;
    const char* name = luaL_checklstring(L, 1, &length);
    const char* mode = luaL_optstring(L, 2, "r");
    int flags = 0;
    luaL_argcheck(L, ParseMode(mode, &flags), 2, "invalid mode");
    return PushWorkFile(L, name, length, mode);
}

// load(chunk [, chunkname [, mode [, env]]]) for text chunks only: a made-up binary chunk could
// break out of the interpreter.
int LoadText(lua_State* L) {
    lua_settop(L, 4);
    lua_pushliteral(L, "t");
    lua_replace(L, 3);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 4, LUA_MULTRET);
    return lua_gettop(L);
}

// Copies the named fields of the table at the top into a new table, which replaces it.
void KeepFields(lua_State* L, std::initializer_list<const char*> names) {
    lua_newtable(L);
    for (const char* name : names) {
        lua_getfield(L, -2, name);
        lua_setfield(L, -2, name);
    }
    lua_remove(L, -2);
}

// Opens a library as `name` (global and package.loaded) keeping only the fields given.
void OpenPart(lua_State* L, const char* name, lua_CFunction open,
              std::initializer_list<const char*> keep) {
    luaL_requiref(L, name, open, 0);
    KeepFields(L, keep);
    lua_getfield(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
    lua_setglobal(L, name);
}

void RestrictPackage(lua_State* L) {
    lua_getglobal(L, LUA_LOADLIBNAME);
    lua_pushnil(L);
    lua_setfield(L, -2, "loadlib");
    lua_pushnil(L);
    lua_setfield(L, -2, "searchpath");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "path");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "cpath");
    // Only the preload searcher stays; the runner adds its own for packaged scripts.
    lua_getfield(L, -1, "searchers");
    lua_Integer count = luaL_len(L, -1);
    for (lua_Integer i = count; i >= 2; --i) {
        lua_pushnil(L);
        lua_rawseti(L, -2, i);
    }
    lua_pop(L, 2);
}

} // namespace

int PushWorkFile(lua_State* L, const char* name, size_t nameLength, const char* mode) {
    int flags = 0;
    if (!ParseMode(mode, &flags))
        return luaL_error(L, "invalid mode '%s'", mode);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kWorkFdKey);
    int workFd = int(lua_tointeger(L, -1));
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kWorkPathKey);
    size_t workPathLength = 0;
    const char* workPath = lua_tolstring(L, -1, &workPathLength);
    lua_pop(L, 2);
    // An absolute name below the work path is the same file by its relative name.
    const char* relative = name;
    if (name[0] == '/' && workPathLength > 0 && std::strncmp(name, workPath, workPathLength) == 0 &&
        name[workPathLength] == '/')
        relative = name + workPathLength + 1;
    int fd = -1;
    if (workFd < 0)
        errno = EACCES;
    else if (std::strlen(name) != nameLength)
        errno = EACCES; // a NUL inside would cut the name short
    else
        fd = OpenInsideFolder(workFd, relative, mode);
    if (fd < 0)
        return luaL_fileresult(L, 0, name);
    auto* stream = static_cast<luaL_Stream*>(lua_newuserdata(L, sizeof(luaL_Stream)));
    stream->closef = nullptr; // not yet a file: nothing to close should fdopen fail
    luaL_setmetatable(L, LUA_FILEHANDLE);
    stream->f = fdopen(fd, mode);
    if (!stream->f) {
        int error = errno;
        close(fd);
        errno = error;
        return luaL_fileresult(L, 0, name);
    }
    stream->closef = CloseFile;
    return 1;
}

bool MakeFoldersInside(int dirFd, const std::string& path) {
    int at = dup(dirFd);
    if (at < 0)
        return false;
    size_t start = 0;
    while (start < path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? slash : slash - start);
        start = slash == std::string::npos ? path.size() : slash + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == ".." || (mkdirat(at, part.c_str(), 0700) != 0 && errno != EEXIST)) {
            int error = part == ".." ? EACCES : errno;
            close(at);
            errno = error;
            return false;
        }
        int next = openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int error = errno;
        close(at);
        if (next < 0) {
            errno = error;
            return false;
        }
        at = next;
    }
    close(at);
    return true;
}

void OpenSandboxLibraries(lua_State* L, int workFd, const std::string& workPath) {
    static const luaL_Reg kWhole[] = {
        {"_G", luaopen_base},
        {LUA_LOADLIBNAME, luaopen_package},
        {LUA_COLIBNAME, luaopen_coroutine},
        {LUA_TABLIBNAME, luaopen_table},
        {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math},
        {LUA_UTF8LIBNAME, luaopen_utf8},
    };
    for (const luaL_Reg& lib : kWhole) {
        luaL_requiref(L, lib.name, lib.func, 1);
        lua_pop(L, 1);
    }
    lua_pushnil(L);
    lua_setglobal(L, "dofile");
    lua_pushnil(L);
    lua_setglobal(L, "loadfile");
    lua_getglobal(L, "load");
    lua_pushcclosure(L, LoadText, 1);
    lua_setglobal(L, "load");
    RestrictPackage(L);

    OpenPart(L, LUA_OSLIBNAME, luaopen_os, {"time", "clock", "date", "difftime"});
    // The io library also makes the metatable of file handles, which io.open's files use.
    OpenPart(L, LUA_IOLIBNAME, luaopen_io, {"type"});
    lua_getglobal(L, LUA_IOLIBNAME);
    lua_pushcfunction(L, IoOpen);
    lua_setfield(L, -2, "open");
    lua_pop(L, 1);
    lua_pushinteger(L, workFd);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kWorkFdKey);
    lua_pushlstring(L, workPath.data(), workPath.size());
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kWorkPathKey);
}

int OpenWorkFolder(const std::string& root, const std::string& name, std::string* error) {
    int rootFd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) {
        *error = root + ": " + std::strerror(errno);
        return -1;
    }
    if (mkdirat(rootFd, name.c_str(), 0700) != 0 && errno != EEXIST) {
        *error = root + "/" + name + ": " + std::strerror(errno);
        close(rootFd);
        return -1;
    }
    int fd = openat(rootFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        *error = root + "/" + name + ": " + std::strerror(errno);
    close(rootFd);
    return fd;
}

int OpenInsideFolder(int dirFd, const std::string& path, const std::string& mode) {
    int flags = 0;
    if (!ParseMode(mode, &flags) || path.empty() || path[0] == '/') {
        errno = EACCES;
        return -1;
    }
    int at = dup(dirFd);
    if (at < 0)
        return -1;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? slash : slash - start);
        if (part == "..") {
            close(at);
            errno = EACCES;
            return -1;
        }
        if (slash == std::string::npos) {
            int fd =
                part.empty() ? -1 : openat(at, part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0644);
            int error = part.empty() ? EISDIR : errno;
            close(at);
            errno = error;
            return fd;
        }
        if (!part.empty()) {
            int next = openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            int error = errno;
            close(at);
            if (next < 0) {
                errno = error;
                return -1;
            }
            at = next;
        }
        start = slash + 1;
    }
}
