#pragma once

// The stand-in device agent: serves the command channel on its two ports, runs packed scripts
// and records every message it receives.

#include <atomic>
#include <cstdint>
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
class ScriptRunner;

struct AgentRecord {
    enum Kind { kCommand, kAck } kind;
    std::vector<uint8_t> bytes; // the whole message as received
};

class Agent {
public:
    explicit Agent(AgentOptions options);
    ~Agent();
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;

    // Binds both sockets and starts serving; false with a reason.
    bool Start(std::string* error);
    int CommandPort() const { return m_cmdPort; }
    int EventPort() const { return m_eventPort; }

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
    std::vector<uint8_t> Snapshot();
    void Record(AgentRecord::Kind kind, const uint8_t* bytes, size_t length);
    void LogLine(const std::string& line);

    AgentOptions m_options;
    mutable std::mutex m_lock; // behaviour, records, last archive, log file
    std::vector<AgentRecord> m_records;
    std::vector<uint8_t> m_lastArchive;
    std::string m_lastArchiveName;
    std::unique_ptr<zmq::context_t> m_context;
    std::unique_ptr<zmq::socket_t> m_commands;
    std::unique_ptr<EventSender> m_events;
    std::unique_ptr<ScriptRunner> m_runner;
    std::string m_workRoot;    // packages' work folders are made in here
    std::string m_ownWorkRoot; // a temporary work root of ours, removed at the end
    int m_cmdPort = 0;
    int m_eventPort = 0;
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};
