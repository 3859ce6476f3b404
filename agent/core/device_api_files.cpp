// File functions: the io library's default files and line iterator over files of the run folder
// (relative names, or absolute ones below getWorkPath()), and extractAssets, which unpacks files
// of the package's resource packages there. The default files start as the process's standard
// input and output, which lead nowhere, as an app's do on a phone.

#include <cstdio>
#include <lua.hpp>

#include "agent/core/device_api.h"
#include "agent/core/script_sandbox.h"

namespace {

const char kDefaultsKey = 0; // registry: {input = file, output = file}

int KeepStandardFile(lua_State* L) {
    lua_pushnil(L);
    lua_pushliteral(L, "cannot close standard file");
    return 2;
}

void PushStandardFile(lua_State* L, FILE* file) {
    auto* stream = static_cast<luaL_Stream*>(lua_newuserdata(L, sizeof(luaL_Stream)));
    stream->f = file;
    stream->closef = KeepStandardFile;
    luaL_setmetatable(L, LUA_FILEHANDLE);
}

void PushDefault(lua_State* L, const char* which) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kDefaultsKey);
    lua_getfield(L, -1, which);
    lua_remove(L, -2);
}

// Opens the named file in the work folder or raises "name: reason", as io.lines does.
void OpenOrRaise(lua_State* L, int index, const char* mode) {
    size_t length = 0;
    const char* name = luaL_checklstring(L, index, &length);
    if (PushWorkFile(L, name, length, mode) != 1)
        luaL_error(L, "%s", lua_tostring(L, -2));
}

// io.input([file]) and io.output([file]): a name is opened ("r" or "w") and becomes the default.
int SetDefault(lua_State* L, const char* which, const char* mode) {
    if (!lua_isnoneornil(L, 1)) {
        if (lua_type(L, 1) == LUA_TSTRING)
            OpenOrRaise(L, 1, mode);
        else {
            luaL_checkudata(L, 1, LUA_FILEHANDLE);
            lua_pushvalue(L, 1);
        }
        lua_rawgetp(L, LUA_REGISTRYINDEX, &kDefaultsKey);
        lua_insert(L, -2);
        lua_setfield(L, -2, which);
        lua_pop(L, 1);
    }
    PushDefault(L, which);
    return 1;
}

int IoInput(lua_State* L) {
    return SetDefault(L, "input", "r");
}

int IoOutput(lua_State* L) {
    return SetDefault(L, "output", "w");
}

// Calls method of the default file with the call's arguments.
int OnDefault(lua_State* L, const char* which, const char* method) {
    int count = lua_gettop(L);
    PushDefault(L, which);
    lua_getfield(L, -1, method);
    lua_insert(L, 1);
    lua_insert(L, 2); // method, file, arguments
    lua_call(L, count + 1, LUA_MULTRET);
    return lua_gettop(L);
}

int IoRead(lua_State* L) {
    return OnDefault(L, "input", "read");
}

int IoWrite(lua_State* L) {
    return OnDefault(L, "output", "write");
}

int IoClose(lua_State* L) {
    if (lua_isnoneornil(L, 1)) {
        lua_settop(L, 0);
        PushDefault(L, "output");
    }
    luaL_checkudata(L, 1, LUA_FILEHANDLE);
    lua_settop(L, 1);
    lua_getfield(L, 1, "close");
    lua_insert(L, 1);
    lua_call(L, 1, LUA_MULTRET);
    return lua_gettop(L);
}

// The iterator of io.lines(name, ...): reads with the formats, closes the file at its end.
int NextLine(lua_State* L) {
    lua_settop(L, 0); // the generic for's state and control value
    int formats = int(lua_tointeger(L, lua_upvalueindex(1)));
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_getfield(L, -1, "read");
    lua_insert(L, -2);
    for (int i = 1; i <= formats; ++i)
        lua_pushvalue(L, lua_upvalueindex(2 + i));
    lua_call(L, formats + 1, LUA_MULTRET);
    if (lua_isnil(L, 1)) {
        lua_pushvalue(L, lua_upvalueindex(2));
        lua_getfield(L, -1, "close");
        lua_insert(L, -2);
        lua_call(L, 1, 0);
    }
    return lua_gettop(L);
}

int IoLines(lua_State* L) {
    if (lua_isnoneornil(L, 1)) {
        // The default input's lines; it stays open.
        if (lua_gettop(L) == 0)
            lua_pushnil(L);
        PushDefault(L, "input");
        lua_replace(L, 1); // the file in place of the missing name
        lua_getfield(L, 1, "lines");
        lua_insert(L, 1);
        lua_call(L, lua_gettop(L) - 1, 1);
        return 1;
    }
    int formats = lua_gettop(L) - 1;
    luaL_argcheck(L, formats <= 250, 252, "too many arguments");
    OpenOrRaise(L, 1, "r");
    lua_replace(L, 1); // the file in place of its name
    lua_pushinteger(L, formats);
    lua_insert(L, 1);
    lua_pushcclosure(L, NextLine, formats + 2);
    return 1;
}

bool Wildcard(const char* pattern, const char* name) {
    if (*pattern == '\0')
        return *name == '\0';
    if (*pattern == '*')
        return Wildcard(pattern + 1, name) || (*name && Wildcard(pattern, name + 1));
    return *name && (*pattern == '?' || *pattern == *name) && Wildcard(pattern + 1, name + 1);
}

// extractAssets(package, folder, pattern): the files below "res/" of the resource package whose
// names match the pattern (* and ?), written below the folder keeping their sub-folders.
int ExtractAssets(lua_State* L) {
    const char* package = luaL_checkstring(L, 1);
    const char* folder = luaL_checkstring(L, 2);
    const char* pattern = luaL_checkstring(L, 3);
    DeviceApi& api = DeviceApi::Of(L);
    bool ok = false;
    {
        std::string target;
        if (folder == api.WorkPath() || api.InsideWork(folder, &target)) {
            for (const auto& [name, archive] : api.ResourcePackages()) {
                std::map<std::string, std::string> files;
                std::string error;
                if (name != package ||
                    !UnpackArchive(reinterpret_cast<const uint8_t*>(archive->data()),
                                   archive->size(), &files, &error))
                    continue;
                ok = true;
                for (const auto& [entry, bytes] : files) {
                    if (entry.size() <= 4 || entry.compare(0, 4, "res/") != 0 ||
                        entry.back() == '/')
                        continue;
                    std::string relative = entry.substr(4);
                    size_t slash = relative.rfind('/');
                    if (!Wildcard(pattern,
                                  relative.c_str() + (slash == std::string::npos ? 0 : slash + 1)))
                        continue;
                    std::string path = target.empty() ? relative : target + "/" + relative;
                    size_t cut = path.rfind('/');
                    ok = ok &&
                         (cut == std::string::npos ||
                          MakeFoldersInside(api.WorkFd(), path.substr(0, cut))) &&
                         api.WriteWorkFile(path, bytes, &error);
                }
                break;
            }
        }
    }
    lua_pushboolean(L, ok);
    return 1;
}

} // namespace

void OpenFileFunctions(lua_State* L) {
    lua_createtable(L, 0, 2);
    PushStandardFile(L, stdin);
    lua_setfield(L, -2, "input");
    PushStandardFile(L, stdout);
    lua_setfield(L, -2, "output");
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kDefaultsKey);

    static const luaL_Reg kFunctions[] = {
        {"input", IoInput}, {"output", IoOutput}, {"read", IoRead},
        {"write", IoWrite}, {"lines", IoLines},   {"close", IoClose},
    };
    lua_getglobal(L, "io");
    luaL_setfuncs(L, kFunctions, 0);
    lua_pop(L, 1);
    lua_register(L, "extractAssets", ExtractAssets);
}
