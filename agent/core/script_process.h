#pragma once

// The agent's side of one script run: the script's process ("quobin-agent-run" inside
// bubblewrap, run_sandbox.h, and confined by the kernel), the thread that reads its lines from the
// pipe and hands them on as device messages, and the stop that always ends it: SIGTERM, then
// SIGKILL after a short grace (at once while the sandbox is still being made). When the process
// has ended, the agent itself sends the "exit_script" line and the end message.
//
// A run counts as started once bwrap has made the sandbox's process; the reader then waits for
// the runner's start inside the finished sandbox. A runner that does not start is reported as
// the run's one line saying why, before its end, as any failed run is.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

struct SpawnedSandbox;

struct ScriptLaunch {
    std::string program;            // the runner program
    std::string bubblewrap;         // bwrap
    std::string filter;             // the system-call allow-list (BuildRunFilter)
    std::vector<std::string> flags; // passed after the archive's name
    int runFolderFd = -1;           // the run folder; the caller keeps its descriptor
    std::string runFolder;          // its path, where the sandbox's run folder stands
    std::string archiveName;        // the package inside the run folder
    std::string entry;              // the entry script, named in the agent's own lines
};

// Starts the runner in the sandbox with only "--probe", which ends at once, and waits for it:
// "" when a run could start, else the line a refused run says.
std::string ProbeSandbox(const ScriptLaunch& launch);

// Where the lines go: Offer queues within waitMs (false: not queued, the line is dropped);
// Force queues past any bound.
struct ScriptOutput {
    std::function<bool(std::vector<uint8_t> message, int waitMs, const std::atomic<bool>* cancel)>
        offer;
    std::function<void(std::vector<uint8_t> message)> force;
    std::function<void(const std::string& line)> log; // the agent's own log
};

class ScriptProcess {
public:
    static constexpr int kStopGraceMs = 300;
    // How long a line waits for room in a full queue before lines start being dropped.
    static constexpr int kFullWaitMs = 3000;

    explicit ScriptProcess(ScriptOutput output);
    // Kills a running process at once and waits for the reader.
    ~ScriptProcess();
    ScriptProcess(const ScriptProcess&) = delete;
    ScriptProcess& operator=(const ScriptProcess&) = delete;

    // Starts the process: true once bwrap has made it; false with a reason when one is still
    // running or bwrap could not begin (sandboxFailure: the line that says why).
    bool Start(const ScriptLaunch& launch, std::string* error, std::string* sandboxFailure);
    // Ends a running process: SIGTERM, then SIGKILL after the grace. True when one was running
    // and has ended within timeoutMs.
    bool Stop(int timeoutMs);
    bool IsRunning() const { return m_running.load(); }
    // Whether the process is still there (a run whose process has ended may still be handing
    // on its last messages).
    bool Busy();
    // Waits until no run is going on (its last messages queued); true when none is.
    bool WaitEnded(int timeoutMs);

private:
    // Sees the runner started in the finished sandbox and lets it go (or reports why it did not
    // start), then hands on its lines until it ends.
    void Read(SpawnedSandbox spawned, std::string runFolder, std::string entry, int hostFolder);
    void Deliver(std::vector<uint8_t> message, const std::string& entry);
    bool WaitReaped(int timeoutMs);

    ScriptOutput m_output;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
    bool m_reaped = true;   // m_lock
    bool m_starting = false; // m_lock: the runner has not had its go
    pid_t m_pid = 0;        // m_lock: bwrap
    int m_runnerPidFd = -1; // m_lock: the runner inside, signalled by a stop
    uint64_t m_dropped = 0;
    bool m_dropping = false;
    std::thread m_reader;
};
