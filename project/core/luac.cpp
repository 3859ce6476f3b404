#include "project/core/luac.h"

#include "base/atomic_file.h"
#include "base/file_util.h"
#include "base/gbk.h"
#include "editor/core/script_encoding.h"
#include "project/core/chunk_scramble.h"
#include "project/core/chunk_source.h"

#include <lua.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

std::string g_strCompileSource;

namespace {

constexpr const char* kDefaultOutput = "luac.out";

// Options of the current call; parsed afresh each time so one odd call cannot leak into the next.
struct LuacState {
    int listing = 0;
    int dumping = 1;
    int stripping = 0;
    std::string output = kDefaultOutput;
    bool toStdout = false;
    std::string program = "luac";
    ILog* sink = nullptr;
    bool failed = false; // set by the protected main for failures it reports itself
};

LuacState g_luac;

// Text that may be GBK (a source file) or UTF-8 (the packer's work file) as UTF-8.
std::string TextAsUtf8(const std::string& text) {
    return IsValidUtf8(text) ? text : GbkToUtf8(text);
}

void Message(const char* text) {
    std::fprintf(stderr, "%s: %s\n", g_luac.program.c_str(), text ? text : "(error object)");
    std::fflush(stderr);
}

// The stand-alone compiler's option parser over `argc` entries; returns the index of the first
// input, or -1 when the call should end (after a usage message, or a version-only request).
int LuacParseArgs(int argc, const char* const* argv, int* result) {
    ILog* sink = g_luac.sink;
    g_luac = LuacState{};
    g_luac.sink = sink;
    if (argc > 0 && argv[0] && *argv[0])
        g_luac.program = argv[0];
    int version = 0;
    int i = 1;
    for (; i < argc; ++i) {
        const char* arg = argv[i];
        if (*arg != '-')
            break;
        if (!std::strcmp(arg, "--")) {
            ++i;
            if (version)
                ++version;
            break;
        }
        if (!std::strcmp(arg, "-"))
            break;
        if (!std::strcmp(arg, "-l")) {
            ++g_luac.listing;
        } else if (!std::strcmp(arg, "-o")) {
            const char* name = i + 1 < argc ? argv[++i] : nullptr;
            if (!name || !*name || (name[0] == '-' && name[1] != 0)) {
                Message("'-o' needs argument");
                *result = 1;
                return -1;
            }
            g_luac.toStdout = !std::strcmp(name, "-");
            g_luac.output = name;
        } else if (!std::strcmp(arg, "-p")) {
            g_luac.dumping = 0;
        } else if (!std::strcmp(arg, "-s")) {
            g_luac.stripping = 1;
        } else if (!std::strcmp(arg, "-v")) {
            ++version;
        } else {
            std::string text = std::string("unrecognized option '") + arg + "'";
            Message(text.c_str());
            *result = 1;
            return -1;
        }
    }
    if (version) {
        std::printf("%s\n", LUA_COPYRIGHT);
        std::fflush(stdout);
        if (version == argc - 1) {
            *result = 0;
            return -1;
        }
    }
    if (i >= argc) {
        Message("no input files given");
        *result = 1;
        return -1;
    }
    return i;
}

// The name Lua shows for a chunk in its messages (a long path is shortened by Lua itself), learnt
// by loading a one-character chunk that cannot compile under that name.
std::string ChunkIdOf(lua_State* L, const char* chunkName) {
    std::string id;
    if (luaL_loadbuffer(L, "=", 1, chunkName) != LUA_OK) {
        const char* message = lua_tostring(L, -1);
        if (message) {
            id = message;
            std::size_t at = id.rfind(":1:");
            id = at == std::string::npos ? std::string() : id.substr(0, at);
        }
    }
    lua_pop(L, 1);
    return id;
}

// Reports a load error of `fileName` through the sink and leaves the error's text on the stack in
// place of the message. Raising is left to the caller: Lua unwinds with longjmp, so no C++ object
// may be alive when it does.
void ReplaceWithLoadError(lua_State* L, const char* chunkName, const char* fileName) {
    std::string message = LuacToString(L, -1) ? LuacToString(L, -1) : "";
    lua_pop(L, 1);
    CompileError error;
    SplitCompileError(message, ChunkIdOf(L, chunkName), fileName, &error);
    if (g_luac.sink) {
        // The caller's display name is GBK; a file name Lua reports is a path, already UTF-8.
        std::string file = g_strCompileSource.empty() ? error.file : GbkToUtf8(g_strCompileSource);
        g_luac.sink->Log(error.line, file.c_str(), TextAsUtf8(error.text).c_str());
        g_strCompileSource.clear();
    }
    lua_pushlstring(L, error.text.data(), error.text.size());
}

int CollectDump(lua_State*, const void* block, size_t size, void* target) {
    static_cast<std::string*>(target)->append(static_cast<const char*>(block), size);
    return 0;
}

void CannotMessage(const char* what) {
    std::fprintf(stderr, "%s: cannot %s %s: %s\n", g_luac.program.c_str(), what,
                 g_luac.toStdout ? "stdout" : g_luac.output.c_str(), std::strerror(errno));
    std::fflush(stderr);
}

// Dumps the function on top of the stack in the device form to the output.
void DumpToOutput(lua_State* L) {
    std::string native;
    lua_dump(L, CollectDump, &native, g_luac.stripping);
    std::string device, reason;
    if (!TranscodeChunk(native, kDeviceSizeT, &device, &reason)) {
        Message(reason.c_str());
        g_luac.failed = true;
        return;
    }
    if (g_luac.toStdout) {
        // Offsets count from the start of the output; a pipe has no position and starts at 0.
        long start = std::ftell(stdout);
        ScrambleChunkBytes(device.data(), device.size(), start > 0 ? start : 0);
        if (!device.empty() && std::fwrite(device.data(), device.size(), 1, stdout) != 1)
            CannotMessage("write");
        if (std::fflush(stdout) != 0)
            CannotMessage("close");
        return;
    }
    // A file is replaced whole through the atomic writer; its chunk starts at offset 0.
    ScrambleChunkBytes(device.data(), device.size(), 0);
    AtomicFile file(g_luac.output);
    if (!file.ok()) {
        CannotMessage("open"); // errno is the failing call's
        g_luac.failed = true;
        return;
    }
    if (!file.Write(device))
        CannotMessage("write");
    else if (!file.Commit())
        CannotMessage("close");
}

int LuacProtectedMain(lua_State* L) {
    int count = static_cast<int>(lua_tointeger(L, 1));
    auto inputs = static_cast<const char* const*>(lua_touserdata(L, 2));
    if (!lua_checkstack(L, count)) {
        Message("too many input files");
        g_luac.failed = true;
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        const char* name = std::strcmp(inputs[i], "-") == 0 ? nullptr : inputs[i];
        if (LuacLoadFile(L, name) != LUA_OK) {
            {
                std::string chunkName = name ? std::string("@") + name : "=stdin";
                ReplaceWithLoadError(L, chunkName.c_str(), name ? name : "stdin");
            }
            return lua_error(L);
        }
    }
    // Joining several inputs under one wrapper chunk needs Lua's internals; the callers compile
    // one file at a time.
    if (count > 1)
        return luaL_error(L, "only one input file can be compiled at a time");
    if (g_luac.dumping)
        DumpToOutput(L);
    return 0;
}

bool IsBinarySource(std::string_view source) {
    bool comment = false;
    size_t start = LuacSkipPrefix(source.data(), source.size(), &comment);
    return start < source.size() && source[start] == LUA_SIGNATURE[0];
}

// What the protected compile of a buffer works on; owned by LuacCompileBuffer, outside the
// protected call, so Lua may unwind freely.
struct BufferJob {
    const char* data;
    size_t size;
    const char* chunkName;
    std::string* native; // the dump, or null to only check
};

int LuacProtectedBuffer(lua_State* L) {
    auto* job = static_cast<BufferJob*>(lua_touserdata(L, 1));
    if (LuacLoadBuffer(L, job->data, job->size, job->chunkName) != LUA_OK) {
        ReplaceWithLoadError(L, job->chunkName, job->chunkName);
        return lua_error(L);
    }
    if (job->native)
        lua_dump(L, CollectDump, job->native, 0);
    return 0;
}

} // namespace

int LuacCompileBuffer(std::string_view source, const std::string& chunkName, ILog* log,
                      std::string* deviceChunk) {
    std::lock_guard<std::recursive_mutex> guard(LuacLock());
    ILog* previousSink = g_luac.sink;
    std::string previousProgram = g_luac.program;
    g_luac.sink = log;
    g_luac.program = "do";
    std::string native;
    BufferJob job{source.data(), source.size(), chunkName.c_str(), deviceChunk ? &native : nullptr};
    int result = 0;
    lua_State* L = luaL_newstate();
    if (!L) {
        Message("cannot create state: not enough memory");
        result = 1;
    } else {
        lua_pushcfunction(L, LuacProtectedBuffer);
        lua_pushlightuserdata(L, &job);
        if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
            Message(LuacToString(L, -1));
            result = 1;
        }
        lua_close(L);
    }
    if (result == 0 && deviceChunk) {
        std::string reason;
        if (!EncodeDeviceChunk(native, deviceChunk, &reason)) {
            Message(reason.c_str());
            result = 1;
        } else if (IsBinarySource(source)) {
            // A precompiled chunk brings the name it was compiled under; it runs under this one.
            std::string renamed;
            if (RenameDeviceChunk(*deviceChunk, chunkName, &renamed))
                deviceChunk->swap(renamed);
        }
    }
    g_luac.sink = previousSink;
    g_luac.program = previousProgram;
    return result;
}

std::recursive_mutex& LuacLock() {
    static std::recursive_mutex lock;
    return lock;
}

int LuacMain(const char* const* argv, ILog* log) {
    std::lock_guard<std::recursive_mutex> guard(LuacLock());
    int argc = 0;
    while (argv && argv[argc])
        ++argc;
    g_luac.sink = log;
    int result = 0;
    int first = LuacParseArgs(argc, argv, &result);
    if (first < 0) {
        g_luac.sink = nullptr;
        return result;
    }
    lua_State* L = luaL_newstate(); // realloc-based allocator and the library's panic function
    if (!L) {
        Message("cannot create state: not enough memory");
        g_luac.sink = nullptr;
        return 1;
    }
    lua_pushcfunction(L, LuacProtectedMain);
    lua_pushinteger(L, argc - first);
    lua_pushlightuserdata(L, const_cast<char**>(argv + first));
    if (lua_pcall(L, 2, 0, 0) != LUA_OK) {
        Message(LuacToString(L, -1));
        result = 1;
    } else {
        result = g_luac.failed ? 1 : 0;
    }
    lua_close(L);
    g_luac.sink = nullptr;
    return result;
}

const char* LuacToString(lua_State* L, int index) {
    if (lua_isnoneornil(L, index))
        return "null";
    int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        return lua_tostring(L, index);
    return nullptr;
}

bool SplitCompileError(const std::string& message, const std::string& chunkId,
                       const std::string& fileName, CompileError* out) {
    *out = CompileError{};
    // "<chunk id>:<line>:<text>" from the compiler
    if (!chunkId.empty() && message.compare(0, chunkId.size(), chunkId) == 0 &&
        message.size() > chunkId.size() && message[chunkId.size()] == ':') {
        std::size_t digits = chunkId.size() + 1;
        std::size_t end = digits;
        while (end < message.size() && message[end] >= '0' && message[end] <= '9')
            ++end;
        if (end > digits && end < message.size() && message[end] == ':') {
            out->line = std::atoi(message.substr(digits, end - digits).c_str());
            out->file = chunkId;
            out->text = message.substr(end + 1);
            return true;
        }
    }
    // "cannot <what> <file name>:<system error>" from the loader
    for (const char* what : {"open", "reopen", "read"}) {
        std::string prefix = std::string("cannot ") + what + " " + fileName + ":";
        if (message.compare(0, prefix.size(), prefix) == 0) {
            out->file = fileName;
            out->text = message.substr(prefix.size());
            return true;
        }
    }
    out->text = message;
    return false;
}

bool CheckLuaSyntax(const std::string& path, int* line, std::string* message) {
    // The text the device runs: GBK would read a second byte 0x5C (淺) as an escape.
    std::string bytes, text;
    bool readable = ReadWholeFile(path, &bytes);
    EncodingFault fault;
    if (readable && !ScriptTextAsUtf8Checked(bytes, &text, &fault)) {
        if (line)
            *line = fault.line;
        if (message)
            *message = " " + DescribeEncodingFault(fault);
        return false;
    }
    lua_State* L = luaL_newstate();
    if (!L)
        return false;
    // An unreadable file is left to the loader, whose message says why.
    bool ok = (readable ? LuacLoadBuffer(L, text.data(), text.size(), ("@" + path).c_str())
                        : LuacLoadFile(L, path.c_str())) == LUA_OK;
    if (!ok) {
        const char* text = LuacToString(L, -1);
        std::string chunkId = ChunkIdOf(L, ("@" + path).c_str());
        CompileError error;
        if (SplitCompileError(text ? text : "", chunkId, path, &error)) {
            if (line)
                *line = error.line;
            if (message)
                *message = TextAsUtf8(error.text);
        }
    }
    lua_close(L);
    return ok;
}
