#pragma once

// Runs a packed script's entry script in Lua 5.3 on its own thread, in the sandbox of
// script_sandbox.h with its package's work folder and a bound on memory. Output of print and
// errors (with file and line) leave as log messages, followed by the "exit_script" line and the
// end message.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "agent/core/packed_script.h"

struct lua_State;

class ScriptRunner {
public:
    // Hands one device message on; waits while the way out is full unless cancel is set.
    using Emit = std::function<bool(std::vector<uint8_t> message, const std::atomic<bool>* cancel)>;

    explicit ScriptRunner(Emit emit);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Scripts may allocate this much; beyond it an allocation fails ("not enough memory").
    static constexpr size_t kMemoryLimit = 256u << 20;

    // false while another script runs. The script's files live in the folder `workFolder` inside
    // the folder workRoot, made when missing; without it io.open opens nothing.
    bool Start(PackedScript script, std::string workRoot = {}, std::string workFolder = {});
    // Asks a running script to stop and waits for it; true when one was running and ended.
    bool Stop(int timeoutMs);
    bool IsRunning() const { return m_running.load(); }
    // Waits for the running script to end; true when none runs at the end.
    bool WaitEnded(int timeoutMs);

    // Splits a Lua error text "file:line: text"; false when it has no such position.
    static bool SplitErrorPosition(const std::string& message, std::string* file, int* line,
                                   std::string* text);

private:
    void Run(PackedScript script, std::string workRoot, std::string workFolder);
    void Report(int line, const std::string& file, const std::string& text);
    void Install(lua_State* L, int workFd);
    static int Print(lua_State* L);
    static int Sleep(lua_State* L);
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

    Emit m_emit;
    PackedScript m_script;
    std::string m_scriptFolder;
    size_t m_allocated = 0; // by the running script's state, on its thread
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::thread m_thread;
};
