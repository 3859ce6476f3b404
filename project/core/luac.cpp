#include "project/core/luac.h"

#include "base/atomic_file.h"
#include "base/file_util.h"
#include "base/gbk.h"
#include "base/script_encoding.h"
#include "project/core/chunk_source.h"
#include "protocol/chunk_scramble.h"

#include <lua.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kDefaultOutput = "luac.out";

// Everything one call works with: its options, parsed afresh each time, its sink and the name its
// error is reported under. Each call has its own, so compiles on several threads never meet.
struct LuacState {
    int listing = 0;
    int dumping = 1;
    int stripping = 0;
    std::string output = kDefaultOutput;
    bool toStdout = false;
    std::string program = "luac";
    ILog* sink = nullptr;
    std::string displayName; // GBK; empty: the file Lua names
    bool failed = false;     // set by the protected main for failures it reports itself
    bool reported = false;   // a script's error went to the sink
};

// Text that may be GBK (a source file) or UTF-8 (the packer's work file) as UTF-8.
std::string TextAsUtf8(const std::string& text) {
    return IsValidUtf8(text) ? text : GbkToUtf8(text);
}

// What the compiler says of a failure: to the sink when the program compiles for itself (its
// output pane is where the author looks; it has no terminal), on standard error as luac says it
// otherwise. A script's error the sink has heard of already is not said again.
void Say(LuacState& luac, const std::string& text) {
    if (luac.sink) {
        if (!luac.reported)
            luac.sink->Log(0, "", text.c_str());
        luac.reported = true;
        return;
    }
    std::fprintf(stderr, "%s: %s\n", luac.program.c_str(), text.c_str());
    std::fflush(stderr);
}

void Message(LuacState& luac, const char* text) {
    Say(luac, text ? text : "(error object)");
}

// The stand-alone compiler's option parser over `argc` entries; returns the index of the first
// input, or -1 when the call should end (after a usage message, or a version-only request).
int LuacParseArgs(LuacState& luac, int argc, const char* const* argv, int* result) {
    if (argc > 0 && argv[0] && *argv[0])
        luac.program = argv[0];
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
            ++luac.listing;
        } else if (!std::strcmp(arg, "-o")) {
            const char* name = i + 1 < argc ? argv[++i] : nullptr;
            if (!name || !*name || (name[0] == '-' && name[1] != 0)) {
                Message(luac, "'-o' needs argument");
                *result = 1;
                return -1;
            }
            luac.toStdout = !std::strcmp(name, "-");
            luac.output = name;
        } else if (!std::strcmp(arg, "-p")) {
            luac.dumping = 0;
        } else if (!std::strcmp(arg, "-s")) {
            luac.stripping = 1;
        } else if (!std::strcmp(arg, "-v")) {
            ++version;
        } else {
            std::string text = std::string("unrecognized option '") + arg + "'";
            Message(luac, text.c_str());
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
        Message(luac, "no input files given");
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

// Reports a load error of `fileName` through the call's sink and leaves the error's text on the
// stack in place of the message. Raising is left to the caller: Lua unwinds with longjmp, so no
// C++ object may be alive when it does.
void ReplaceWithLoadError(LuacState& luac, lua_State* L, const char* chunkName,
                          const char* fileName) {
    std::string message = LuacToString(L, -1) ? LuacToString(L, -1) : "";
    lua_pop(L, 1);
    CompileError error;
    SplitCompileError(message, ChunkIdOf(L, chunkName), fileName, &error);
    if (luac.sink) {
        // The caller's display name is GBK; a file name Lua reports is a path, already UTF-8.
        std::string file = luac.displayName.empty() ? error.file : GbkToUtf8(luac.displayName);
        luac.sink->Log(error.line, file.c_str(), TextAsUtf8(error.text).c_str());
        luac.reported = true;
    }
    lua_pushlstring(L, error.text.data(), error.text.size());
}

int CollectDump(lua_State*, const void* block, size_t size, void* target) {
    static_cast<std::string*>(target)->append(static_cast<const char*>(block), size);
    return 0;
}

void CannotMessage(LuacState& luac, const char* what) {
    Say(luac, std::string("cannot ") + what + " " + (luac.toStdout ? "stdout" : luac.output) + ": " +
                  std::strerror(errno));
}

// Dumps the function on top of the stack in the device form to the output.
void DumpToOutput(LuacState& luac, lua_State* L) {
    std::string native;
    lua_dump(L, CollectDump, &native, luac.stripping);
    std::string device, reason;
    if (!TranscodeChunk(native, kDeviceSizeT, &device, &reason)) {
        Message(luac, reason.c_str());
        luac.failed = true;
        return;
    }
    if (luac.toStdout) {
        // Offsets count from the start of the output; a pipe has no position and starts at 0.
        long start = std::ftell(stdout);
        ScrambleChunkBytes(device.data(), device.size(), start > 0 ? start : 0);
        if (!device.empty() && std::fwrite(device.data(), device.size(), 1, stdout) != 1)
            CannotMessage(luac, "write");
        if (std::fflush(stdout) != 0)
            CannotMessage(luac, "close");
        return;
    }
    // A file is replaced whole through the atomic writer; its chunk starts at offset 0.
    ScrambleChunkBytes(device.data(), device.size(), 0);
    AtomicFile file(luac.output);
    if (!file.ok()) {
        CannotMessage(luac, "open"); // errno is the failing call's
        luac.failed = true;
        return;
    }
    if (!file.Write(device))
        CannotMessage(luac, "write");
    else if (!file.Commit())
        CannotMessage(luac, "close");
}

// What the protected compile of files works on; owned by LuacMain, outside the protected call.
struct FilesJob {
    LuacState* luac;
    int count;
    const char* const* inputs;
};

int LuacProtectedMain(lua_State* L) {
    auto* job = static_cast<FilesJob*>(lua_touserdata(L, 1));
    LuacState& luac = *job->luac;
    if (!lua_checkstack(L, job->count)) {
        Message(luac, "too many input files");
        luac.failed = true;
        return 0;
    }
    for (int i = 0; i < job->count; ++i) {
        const char* name = std::strcmp(job->inputs[i], "-") == 0 ? nullptr : job->inputs[i];
        if (LuacLoadFile(L, name) != LUA_OK) {
            {
                std::string chunkName = name ? std::string("@") + name : "=stdin";
                ReplaceWithLoadError(luac, L, chunkName.c_str(), name ? name : "stdin");
            }
            return lua_error(L);
        }
    }
    // Joining several inputs under one wrapper chunk needs Lua's internals; the callers compile
    // one file at a time.
    if (job->count > 1)
        return luaL_error(L, "only one input file can be compiled at a time");
    if (luac.dumping)
        DumpToOutput(luac, L);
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
    LuacState* luac;
    const char* data;
    size_t size;
    const char* chunkName;
    std::string* native; // the dump, or null to only check
};

int LuacProtectedBuffer(lua_State* L) {
    auto* job = static_cast<BufferJob*>(lua_touserdata(L, 1));
    if (LuacLoadBuffer(L, job->data, job->size, job->chunkName) != LUA_OK) {
        ReplaceWithLoadError(*job->luac, L, job->chunkName, job->chunkName);
        return lua_error(L);
    }
    if (job->native)
        lua_dump(L, CollectDump, job->native, 0);
    return 0;
}

} // namespace

int LuacCompileBuffer(std::string_view source, const std::string& chunkName,
                      std::string_view displayName, ILog* log, std::string* deviceChunk) {
    LuacState luac;
    luac.sink = log;
    luac.program = "do";
    luac.displayName = displayName;
    std::string native;
    BufferJob job{&luac, source.data(), source.size(), chunkName.c_str(),
                  deviceChunk ? &native : nullptr};
    int result = 0;
    lua_State* L = luaL_newstate();
    if (!L) {
        Message(luac, "cannot create state: not enough memory");
        result = 1;
    } else {
        lua_pushcfunction(L, LuacProtectedBuffer);
        lua_pushlightuserdata(L, &job);
        if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
            Message(luac, LuacToString(L, -1));
            result = 1;
        }
        lua_close(L);
    }
    if (result == 0 && deviceChunk) {
        std::string reason;
        if (!EncodeDeviceChunk(native, deviceChunk, &reason)) {
            Message(luac, reason.c_str());
            result = 1;
        } else if (IsBinarySource(source)) {
            // A precompiled chunk brings the name it was compiled under; it runs under this one.
            std::string renamed;
            if (RenameDeviceChunk(*deviceChunk, chunkName, &renamed))
                deviceChunk->swap(renamed);
        }
    }
    return result;
}

int LuacMain(const char* const* argv, ILog* log, std::string_view displayName) {
    int argc = 0;
    while (argv && argv[argc])
        ++argc;
    LuacState luac;
    luac.sink = log;
    luac.displayName = displayName;
    int result = 0;
    int first = LuacParseArgs(luac, argc, argv, &result);
    if (first < 0)
        return result;
    lua_State* L = luaL_newstate(); // realloc-based allocator and the library's panic function
    if (!L) {
        Message(luac, "cannot create state: not enough memory");
        return 1;
    }
    FilesJob job{&luac, argc - first, argv + first};
    lua_pushcfunction(L, LuacProtectedMain);
    lua_pushlightuserdata(L, &job);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
        Message(luac, LuacToString(L, -1));
        result = 1;
    } else {
        result = luac.failed ? 1 : 0;
    }
    lua_close(L);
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
