#pragma once

// Runs a packed script's entry script in Lua 5.3, in the sandbox of script_sandbox.h with its
// package's run folder, the stand-in's device API (device_api.h) and a bound on memory. This is the
// Lua side of a script's process: output of print and errors (with file and line) leave through the
// given sink, and a stop request (a signal, see RequestStop) ends the script at its next
// instructions or sleep.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "agent/core/packed_script.h"

struct lua_State;
class DeviceApi;

class ScriptRunner {
public:
    // One log line of the script: line 0 for print output.
    using Sink = std::function<void(int line, const std::string& file, const std::string& text)>;

    explicit ScriptRunner(Sink sink);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Scripts may allocate this much; beyond it an allocation fails ("not enough memory").
    static constexpr size_t kMemoryLimit = 256u << 20;

    // Runs the entry script to its end, an error or a stop. workFd is the run folder io.open
    // works in (-1: none), workPath its path as the script is told it (getWorkPath).
    void Run(PackedScript script, int workFd, const std::string& workPath = "");

    // Async-signal-safe: asks the running script to stop.
    static void RequestStop();
    static bool StopRequested();

    // Splits a Lua error text "file:line: text"; false when it has no such position.
    static bool SplitErrorPosition(const std::string& message, std::string* file, int* line,
                                   std::string* text);

private:
    void Report(int line, const std::string& file, const std::string& text);
    void Install(lua_State* L, int workFd, const std::string& workPath);
    static int Print(lua_State* L);
    static int Searcher(lua_State* L);
    static int LoadFile(lua_State* L);
    static int DoFile(lua_State* L);
    static void* Allocate(void* self, void* block, size_t oldSize, size_t newSize);
    // Loads a packaged script found by name (from the package's root or the entry's folder) and
    // pushes its function; false with the message pushed instead.
    bool LoadPackaged(lua_State* L, const std::string& name);
    static int Panic(lua_State* L);
    static void StopHook(lua_State* L, struct lua_Debug* ar);
    static ScriptRunner* Self(lua_State* L);

    Sink m_sink;
    std::unique_ptr<DeviceApi> m_device;
    PackedScript m_script;
    std::string m_scriptFolder;
    size_t m_allocated = 0;
};
