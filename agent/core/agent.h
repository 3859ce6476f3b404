#pragma once

// The stand-in device agent: serves the command channel, runs each packed script in a confined
// process of its own (script_process.h) and keeps a bounded record of the messages it receives.
// Every client (an adb key, a user of this machine) gets a channel of its own, a pair of Unix
// sockets, reached through the plain mode's TCP ports (tcp_front.h) or adb's streams: a script's
// lines go to the client that started it and to no one else, and a run whose client has gone for
// longer than the orphan grace is stopped.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "agent/core/agent_options.h"

namespace zmq {
class context_t;
class message_t;
class socket_t;
} // namespace zmq
class EventSender;
class OwnWorkRoot;
class ScriptProcess;
class TcpFront;

// The Unix sockets of one client's channel.
struct ChannelSockets {
    std::string command;
    std::string event;
};

struct AgentRecord {
    enum Kind { kCommand, kAck } kind;
    std::vector<uint8_t> bytes; // the message as received, its first kRecordBytes
    size_t length = 0;          // the message's whole length
};

// An archive name the agent takes from a client: a plain file name ending in ".qb", with no "/"
// and no "..", not starting with "." and without control characters.
bool IsPlainArchiveName(const std::string& name);

// A line as the agent's log takes it: control characters as "\xNN", so that nothing a client or
// a script sends starts a line of its own, and at most kMaxAgentLogLine bytes of it.
constexpr size_t kMaxAgentLogLine = 4096;
std::string AgentLogText(const std::string& line);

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
    // Clients with a channel at once.
    static constexpr size_t kMaxClients = 16;

    // Starts serving (in the plain mode, listening on both ports); false with a reason.
    bool Start(std::string* error);
    // The plain mode's ports; 0 when the channel is reached through adb.
    int CommandPort() const { return m_cmdPort; }
    int EventPort() const { return m_eventPort; }

    // The sockets of client's channel, made on first use, counting one stream of the client
    // open until CloseClientStream; false when no more clients are taken.
    bool OpenClientStream(const std::string& client, ChannelSockets* sockets);
    void CloseClientStream(const std::string& client);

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
    struct Client;
    void ServeCommands();
    void ServeRequest(const std::shared_ptr<Client>& client, std::vector<zmq::message_t>& parts);
    void WatchClients(); // the serving thread: owner's absence, channels no one uses
    std::shared_ptr<Client> EventClient() const;
    bool DropIdleClient(); // m_clientLock held: makes room by the longest unused channel
    bool Offer(std::vector<uint8_t> message, int waitMs, const std::atomic<bool>* cancel);
    std::vector<uint8_t> Answer(const uint8_t* request, size_t length);
    std::vector<uint8_t> RunScript(const uint8_t* payload, size_t length);
    bool StartRun(const std::string& name, const uint8_t* archive, size_t length,
                  std::string* error, std::string* sandboxFailure);
    void Refuse(const std::string& name, const std::string& reason);
    // Tells the one who asked, in one line, that no script can run here and what is missing.
    void RefuseWithoutSandbox(const std::string& line);
    // Finds bwrap, builds the filter and starts the sandbox once; m_sandboxProblem says what
    // failed.
    void CheckSandbox();
    // A "[stand-in] ..." line for the IDE's output pane (and the agent's log).
    void Tell(const std::string& line);
    std::vector<uint8_t> DictionaryTest(int command, const uint8_t* payload, size_t length,
                                        const AgentBehaviour& behaviour);
    std::vector<uint8_t> Snapshot();
    void Record(AgentRecord::Kind kind, const uint8_t* bytes, size_t length);
    void LogLine(const std::string& line);
    bool StartFront(std::string* error);
    std::string NewRunFolder(const std::string& package, std::string* error);
    // Removes the run folders NewRunFolder gave up, once the request is answered.
    void RemoveOldRunFolders();

    AgentOptions m_options;
    mutable std::mutex m_lock; // behaviour, records, last archive, log file
    std::deque<AgentRecord> m_records;
    size_t m_commandCount = 0;
    std::vector<uint8_t> m_lastArchive;
    std::string m_lastArchiveName;
    std::unique_ptr<zmq::context_t> m_context;
    mutable std::mutex m_clientLock; // m_clients, m_owner, each client's stream count
    std::map<std::string, std::shared_ptr<Client>> m_clients;
    std::shared_ptr<Client> m_owner; // whose the events are: the running script's client, else
                                     // the last client that asked something
    uint64_t m_clientCount = 0;
    Client* m_requester = nullptr; // the serving thread: whose request is being answered
    std::unique_ptr<ScriptProcess> m_process;
    std::unique_ptr<OwnWorkRoot> m_ownWorkRoot; // when no work folder was given
    std::unique_ptr<OwnWorkRoot> m_channelRoot; // the plain mode's channel sockets
    std::string m_channelFolder;
    std::unique_ptr<TcpFront> m_front;
    std::string m_workRoot; // packages' run folders are made in here
    std::string m_runProgram;
    std::string m_bubblewrap;     // bwrap, as found at start
    std::string m_runFilter;      // the system-call allow-list, compiled at start
    std::string m_sandboxProblem; // why no run can start (one line for the IDE), or ""
    // Each package's last run folder: its settings go on into the package's next run, which
    // removes it.
    std::map<std::string, std::string> m_runFolders;
    std::vector<std::string> m_oldRunFolders; // the serving thread: to be removed
    int m_runFolderFd = -1; // the running package's folder
    int m_cmdPort = 0;
    int m_eventPort = 0;
    int m_wakeFd = -1;            // wakes the serving thread for a new client's socket
    bool m_orphanStopped = false; // the serving thread: the orphaned run was stopped already
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};
