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
    int CommandPort() const { return cmdPort_; }
    int EventPort() const { return eventPort_; }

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

    AgentOptions options_;
    mutable std::mutex lock_; // behaviour, records, last archive, log file
    std::vector<AgentRecord> records_;
    std::vector<uint8_t> lastArchive_;
    std::string lastArchiveName_;
    std::unique_ptr<zmq::context_t> context_;
    std::unique_ptr<zmq::socket_t> commands_;
    std::unique_ptr<EventSender> events_;
    std::unique_ptr<ScriptRunner> runner_;
    std::string workRoot_;    // packages' work folders are made in here
    std::string ownWorkRoot_; // a temporary work root of ours, removed at the end
    int cmdPort_ = 0;
    int eventPort_ = 0;
    std::atomic<bool> quit_{false};
    std::thread thread_;
};
