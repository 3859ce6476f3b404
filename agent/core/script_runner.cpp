#include "agent/core/script_runner.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <lua.hpp>
#include <new>
#include <poll.h>
#include <unistd.h>

#include "agent/core/device_api.h"
#include "agent/core/run_channel.h"
#include "agent/core/run_stop.h"
#include "agent/core/script_sandbox.h"

namespace {
const char kRunnerKey = 0;
} // namespace

ScriptRunner::ScriptRunner(Sink sink) : m_sink(std::move(sink)) {}

ScriptRunner::~ScriptRunner() = default;

void ScriptRunner::RequestStop() {
    RequestRunStop();
}

bool ScriptRunner::StopRequested() {
    return RunStopRequested();
}

bool ScriptRunner::SplitErrorPosition(const std::string& message, std::string* file, int* line,
                                      std::string* text) {
    for (size_t colon = message.find(':'); colon != std::string::npos;
         colon = message.find(':', colon + 1)) {
        size_t digits = colon + 1;
        size_t end = digits;
        while (end < message.size() && end - digits < 9 && message[end] >= '0' &&
               message[end] <= '9')
            ++end;
        if (end == digits || end >= message.size() || message[end] != ':')
            continue;
        *file = message.substr(0, colon);
        *line = std::atoi(message.c_str() + digits);
        size_t rest = end + 1;
        if (rest < message.size() && message[rest] == ' ')
            ++rest;
        *text = message.substr(rest);
        return true;
    }
    return false;
}

ScriptRunner* ScriptRunner::Self(lua_State* L) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kRunnerKey);
    auto* self = static_cast<ScriptRunner*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return self;
}

void ScriptRunner::Report(int line, const std::string& file, const std::string& text) {
    m_sink(line, file, text);
}

int ScriptRunner::Print(lua_State* L) {
    int n = lua_gettop(L);
    std::string text;
    for (int i = 1; i <= n; ++i) {
        size_t length = 0;
        const char* piece = luaL_tolstring(L, i, &length);
        if (i > 1)
            text += '\t';
        // Only what a log line can carry is kept; the cut is marked below.
        size_t room = kMaxLogLineBytes + 1 - std::min(text.size(), kMaxLogLineBytes + 1);
        text.append(piece, std::min(length, room));
        lua_pop(L, 1);
    }
    text = CutLogText(std::move(text));
    ScriptRunner* self = Self(L);
    self->Report(0, self->m_script.scriptEntry, text);
    return 0;
}

void* ScriptRunner::Allocate(void* self, void* block, size_t oldSize, size_t newSize) {
    auto* runner = static_cast<ScriptRunner*>(self);
    size_t held = block ? oldSize : 0;
    if (newSize == 0) {
        std::free(block);
        runner->m_allocated -= held;
        return nullptr;
    }
    if (newSize > held && newSize - held > kMemoryLimit - runner->m_allocated)
        return nullptr;
    void* grown = std::realloc(block, newSize);
    if (grown)
        runner->m_allocated = runner->m_allocated - held + newSize;
    return grown;
}

bool ScriptRunner::LoadPackaged(lua_State* L, const std::string& name) {
    for (const std::string& path : {name, m_scriptFolder + name}) {
        auto found = m_script.files.find(path);
        if (found == m_script.files.end())
            continue;
        std::string loadable, error;
        bool binary = false;
        if (!PrepareScript(found->second, &loadable, &binary, &error)) {
            lua_pushfstring(L, "%s: %s", path.c_str(), error.c_str());
            return false;
        }
        std::string chunkName = "@" + path;
        return luaL_loadbufferx(L, loadable.data(), loadable.size(), chunkName.c_str(),
                                binary ? "b" : "t") == LUA_OK;
    }
    lua_pushfstring(L, "cannot open %s", name.c_str());
    return false;
}

// loadfile(name [, mode [, env]]) of a packaged script.
int ScriptRunner::LoadFile(lua_State* L) {
    std::string name = luaL_checkstring(L, 1);
    bool hasEnv = !lua_isnone(L, 3);
    if (!Self(L)->LoadPackaged(L, name)) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    if (hasEnv) {
        lua_pushvalue(L, 3);
        if (!lua_setupvalue(L, -2, 1))
            lua_pop(L, 1);
    }
    return 1;
}

// dofile(name) of a packaged script.
int ScriptRunner::DoFile(lua_State* L) {
    std::string name = luaL_checkstring(L, 1);
    lua_settop(L, 1);
    if (!Self(L)->LoadPackaged(L, name)) {
        luaL_where(L, 1); // the caller's file and line go first, as with any error raised here
        lua_insert(L, -2);
        lua_concat(L, 2);
        return lua_error(L);
    }
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

// require looks for modules among the archive's scripts, source or device chunk alike.
int ScriptRunner::Searcher(lua_State* L) {
    std::string name = luaL_checkstring(L, 1);
    for (char& c : name)
        if (c == '.')
            c = '/';
    ScriptRunner* self = Self(L);
    std::string candidates[] = {self->m_scriptFolder + name + ".lua",
                                self->m_script.pluginEntry + "/" + name + ".lua"};
    for (const std::string& path : candidates) {
        auto found = self->m_script.files.find(path);
        if (found == self->m_script.files.end())
            continue;
        std::string loadable, error;
        bool binary = false;
        if (!PrepareScript(found->second, &loadable, &binary, &error))
            return luaL_error(L, "%s: %s", path.c_str(), error.c_str());
        std::string chunkName = "@" + path;
        if (luaL_loadbufferx(L, loadable.data(), loadable.size(), chunkName.c_str(),
                             binary ? "b" : "t") != LUA_OK)
            return lua_error(L);
        lua_pushstring(L, path.c_str());
        return 2;
    }
    lua_pushfstring(L, "\n\tno packed script '%s'", name.c_str());
    return 1;
}

int ScriptRunner::Panic(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    ScriptRunner* self = Self(L);
    if (self)
        self->Report(1, self->m_script.scriptEntry,
                     std::string("Lua panic: ") + (message ? message : "?"));
    _exit(4);
}

namespace {

int AfterProtectedCall(lua_State* L, int, lua_KContext) {
    if (RunStopRequested())
        return RaiseRunStop(L);
    return lua_gettop(L);
}

// pcall, xpcall and coroutine.resume (the original as upvalue) that let a stop through: a
// stopped script or exitScript ends at once, whatever protects the call.
int LetStopThrough(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_callk(L, lua_gettop(L) - 1, LUA_MULTRET, 0, AfterProtectedCall);
    return AfterProtectedCall(L, LUA_OK, 0);
}

} // namespace

void ScriptRunner::StopHook(lua_State* L, lua_Debug*) {
    if (RunStopRequested())
        RaiseRunStop(L);
    Self(L)->m_device->FireDueTimers(L);
}

void ScriptRunner::Install(lua_State* L, int workFd, const std::string& workPath) {
    OpenSandboxLibraries(L, workFd, workPath);
    lua_pushlightuserdata(L, this);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kRunnerKey);
    m_device = std::make_unique<DeviceApi>(
        [this](const std::string& text) { Report(0, m_script.scriptEntry, text); }, workFd,
        workPath, &m_script);
    m_device->Open(L);
    lua_register(L, "print", Print);
    for (const char* name : {"pcall", "xpcall"}) {
        lua_getglobal(L, name);
        lua_pushcclosure(L, LetStopThrough, 1);
        lua_setglobal(L, name);
    }
    lua_getglobal(L, LUA_COLIBNAME);
    lua_getfield(L, -1, "resume");
    lua_pushcclosure(L, LetStopThrough, 1);
    lua_setfield(L, -2, "resume");
    lua_pop(L, 1);
    lua_register(L, "dofile", DoFile);
    lua_register(L, "loadfile", LoadFile);
    // package.searchers[2] = our searcher, after the preload table.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "searchers");
    lua_pushcfunction(L, Searcher);
    lua_rawseti(L, -2, 2);
    lua_pop(L, 2);
    lua_sethook(L, StopHook, LUA_MASKCOUNT, 1000);
}

void ScriptRunner::Run(PackedScript script, int workFd, const std::string& workPath) {
    m_script = std::move(script);
    const std::string& entry = m_script.scriptEntry;
    size_t slash = entry.rfind('/');
    m_scriptFolder = slash == std::string::npos ? "" : entry.substr(0, slash + 1);

    m_allocated = 0;
    lua_State* L = lua_newstate(Allocate, this);
    if (!L) {
        Report(1, entry, "not enough memory");
        return;
    }
    lua_atpanic(L, Panic);
    std::string loadable, error;
    bool binary = false;
    try {
        Install(L, workFd, workPath);
        if (!PrepareScript(m_script.files[entry], &loadable, &binary, &error)) {
            Report(1, entry, error);
        } else {
            std::string chunkName = "@" + entry;
            int status = luaL_loadbufferx(L, loadable.data(), loadable.size(), chunkName.c_str(),
                                          binary ? "b" : "t");
            std::string().swap(loadable);
            if (status == LUA_OK)
                status = lua_pcall(L, 0, 0, 0);
            if (status != LUA_OK) {
                const char* message = lua_tostring(L, -1);
                std::string text = message ? message : "(error object is not a string)";
                std::string file;
                int line = 0;
                std::string rest;
                if (text.find(kRunStopMarker) != std::string::npos && RunStopRequested())
                    ; // stopped on request: no error line
                else if (SplitErrorPosition(text, &file, &line, &rest))
                    Report(line, file, rest);
                else
                    Report(1, entry, text);
            }
        }
        lua_close(L);
    } catch (const std::bad_alloc&) {
        // A C++ allocation of ours, outside the script's own bound: the process ends here.
        Report(1, entry, "not enough memory");
    }
}
