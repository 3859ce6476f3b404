#pragma once

// The stand-in device agent: serves the command channel on its two ports (or Unix sockets), runs
// each packed script in a confined process of its own (script_process.h) and keeps a bounded
// record of the messages it receives.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "agent/core/agent_options.h"

namespace zmq {
class context_t;
class socket_t;
} // namespace zmq
class EventSender;
class OwnWorkRoot;
class ScriptProcess;

struct AgentRecord {
    enum Kind { kCommand, kAck } kind;
    std::vector<uint8_t> bytes; // the message as received, its first kRecordBytes
    size_t length = 0;          // the message's whole length
};

// An archive name the agent takes from a client: a plain file name ending in ".qb", with no "/"
// and no "..", not starting with "." and without control characters.
bool IsPlainArchiveName(const std::string& name);

class Agent {
public:
    explicit Agent(AgentOptions options);
    ~Agent();
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;

    // The record keeps this many messages, and this much of each.
    static constexpr size_t kMaxRecords = 1024;
    static constexpr size_t kRecordBytes = 4096;
    // The largest message the command socket takes; a longer one ends its connection.
    static constexpr size_t kMaxMessageBytes = (64u << 20) + 4096;
    // A stop is answered within this time.
    static constexpr int kStopAnswerMs = 900;

    // Binds both sockets and starts serving; false with a reason.
    bool Start(std::string* error);
    int CommandPort() const { return m_cmdPort; }
    int EventPort() const { return m_eventPort; }
    // The Unix sockets' paths when the channel runs over them, else empty.
    const std::string& CommandSocket() const { return m_cmdSocket; }
    const std::string& EventSocket() const { return m_eventSocket; }

    void SetBehaviour(const AgentBehaviour& behaviour);
    std::vector<AgentRecord> Records() const;
    size_t CommandCount() const;
    // The last archive received with command 2 and its name.
    std::vector<uint8_t> LastArchive(std::string* name = nullptr) const;

    // Sends device messages as a script would; for floods and odd messages in tests.
    bool SendLog(int line, const std::string& file, const std::string& text);
    bool SendRaw(std::vector<uint8_t> message);
    bool WaitEventsAcknowledged(int timeoutMs);
    bool WaitScriptEnded(int timeoutMs);
    bool ScriptRunning() const;
    uint64_t EventsAcknowledged() const;

private:
    void ServeCommands();
    std::vector<uint8_t> Answer(const uint8_t* request, size_t length);
    std::vector<uint8_t> RunScript(const uint8_t* payload, size_t length);
    bool StartRun(const std::string& name, const uint8_t* archive, size_t length,
                  std::string* error);
    void Refuse(const std::string& name, const std::string& reason);
    // A "[stand-in] ..." line for the IDE's output pane (and the agent's log).
    void Tell(const std::string& line);
    std::vector<uint8_t> DictionaryTest(int command, const uint8_t* payload, size_t length,
                                        const AgentBehaviour& behaviour);
    std::vector<uint8_t> Snapshot();
    void Record(AgentRecord::Kind kind, const uint8_t* bytes, size_t length);
    void LogLine(const std::string& line);
    bool BindChannel(std::string* error);

    AgentOptions m_options;
    mutable std::mutex m_lock; // behaviour, records, last archive, log file
    std::deque<AgentRecord> m_records;
    size_t m_commandCount = 0;
    std::vector<uint8_t> m_lastArchive;
    std::string m_lastArchiveName;
    std::unique_ptr<zmq::context_t> m_context;
    std::unique_ptr<zmq::socket_t> m_commands;
    std::unique_ptr<EventSender> m_events;
    std::unique_ptr<ScriptProcess> m_process;
    std::unique_ptr<OwnWorkRoot> m_ownWorkRoot; // when no work folder was given
    std::string m_workRoot;                     // packages' run folders are made in here
    std::string m_runProgram;
    int m_runFolderFd = -1; // the running package's folder
    int m_cmdPort = 0;
    int m_eventPort = 0;
    std::string m_cmdSocket;
    std::string m_eventSocket;
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};
