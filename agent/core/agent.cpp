#include "agent/core/agent.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <new>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zmq.hpp>
#include <zmq_addon.hpp>

#include "agent/core/agent_events.h"
#include "agent/core/bound_port.h"
#include "agent/core/move_all.h"
#include "agent/core/packed_script.h"
#include "agent/core/run_child.h"
#include "agent/core/run_sandbox.h"
#include "agent/core/script_process.h"
#include "agent/core/script_sandbox.h"
#include "agent/core/standin_requests.h"
#include "agent/core/tcp_front.h"
#include "agent/core/work_root.h"
#include "base/app_paths.h"
#include "protocol/dev_command.h"
#include "protocol/frame.h"

namespace {

// A channel no connection uses is kept this long.
constexpr auto kClientLinger = std::chrono::seconds(10);
// The last run folders kept for their settings, one per package.
constexpr size_t kKeptRunFolders = 16;
constexpr size_t kMaxSettingsFiles = 64;
constexpr off_t kMaxSettingsFileBytes = 1 << 20;

// Copies the device API's settings files (".quobin-config", the windows' "*.config") of one run
// folder into another: regular files only, bounded in number and size.
void CarrySettings(const std::string& from, const std::string& to) {
    int source = open(from.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int target = open(to.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* dir = source >= 0 ? fdopendir(dup(source)) : nullptr;
    size_t copied = 0;
    while (dir && target >= 0 && copied < kMaxSettingsFiles) {
        dirent* entry = readdir(dir);
        if (!entry)
            break;
        std::string name = entry->d_name;
        bool settings = name == ".quobin-config" ||
                        (name.size() > 7 && name.compare(name.size() - 7, 7, ".config") == 0);
        struct stat info {};
        if (!settings || fstatat(source, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_size > kMaxSettingsFileBytes)
            continue;
        int in = openat(source, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        int out = in < 0 ? -1
                         : openat(target, name.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        std::string bytes(size_t(info.st_size), '\0');
        if (out >= 0 && read(in, bytes.data(), bytes.size()) == ssize_t(bytes.size()))
            (void)!write(out, bytes.data(), bytes.size());
        if (in >= 0)
            close(in);
        if (out >= 0)
            close(out);
        ++copied;
    }
    if (dir)
        closedir(dir);
    if (source >= 0)
        close(source);
    if (target >= 0)
        close(target);
}

std::string IntField(int32_t value) {
    std::string bytes(4, '\0');
    PutLe32(reinterpret_cast<uint8_t*>(bytes.data()), uint32_t(value));
    return bytes;
}

std::vector<uint8_t> ReplyWith(const std::vector<std::string>& fields) {
    return BuildReply(BuildPayload(fields));
}

std::vector<uint8_t> MalformedReply() {
    std::vector<uint8_t> reply(16, 0);
    PutBe32(reply.data() + 4, 1000); // more than follows, and no magic
    PutLe32(reply.data() + 8, 0x11223344);
    PutLe32(reply.data() + 12, 4);
    return reply;
}

std::string Field(FrameReader& reader) {
    int length = 0;
    const uint8_t* bytes = reader.ReadField(&length);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), size_t(length)) : "";
}
} // namespace

bool IsPlainArchiveName(const std::string& name) {
    const std::string suffix = ".qb";
    if (name.size() <= suffix.size() || name.size() > 255 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    if (name[0] == '.' || name.find('/') != std::string::npos ||
        name.find("..") != std::string::npos)
        return false;
    for (char c : name)
        if (uint8_t(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

Agent::Agent(AgentOptions options) : m_options(std::move(options)) {}

// One client's channel: its command socket, answered by the serving thread alone, and its event
// stream.
struct Agent::Client {
    std::string key;
    ChannelSockets sockets;
    std::unique_ptr<zmq::socket_t> commands;
    std::unique_ptr<EventSender> events;
    int streams = 0;                                 // m_clientLock
    std::chrono::steady_clock::time_point goneSince; // m_clientLock: when streams fell to 0
};

Agent::~Agent() {
    m_quit.store(true);
    if (m_front)
        m_front->Stop();
    {
        // A reader waiting to queue gives up, so it can be joined.
        std::lock_guard<std::mutex> hold(m_clientLock);
        for (auto& entry : m_clients)
            entry.second->events->Close();
    }
    if (m_thread.joinable())
        m_thread.join();
    m_process.reset(); // kills a running script's process
    if (m_runFolderFd >= 0)
        close(m_runFolderFd);
    for (const auto& entry : m_runFolders)
        m_oldRunFolders.push_back(entry.second);
    RemoveOldRunFolders();
    m_owner.reset();
    m_clients.clear();
    if (m_wakeFd >= 0)
        close(m_wakeFd);
    m_context.reset();
    m_front.reset();
    m_channelRoot.reset();
    m_ownWorkRoot.reset();
}

bool Agent::OpenClientStream(const std::string& key, ChannelSockets* sockets) {
    std::lock_guard<std::mutex> hold(m_clientLock);
    auto found = m_clients.find(key);
    if (found == m_clients.end()) {
        if (m_quit.load() || !m_context)
            return false;
        if (m_clients.size() >= kMaxClients && !DropIdleClient()) {
            LogLine("channel: too many clients, " + key + " refused");
            return false;
        }
        auto client = std::make_shared<Client>();
        client->key = key;
        std::string stem = m_channelFolder + "/" + std::to_string(++m_clientCount);
        client->sockets = {stem + ".command", stem + ".event"};
        try {
            client->commands =
                std::make_unique<zmq::socket_t>(*m_context, zmq::socket_type::router);
            client->commands->set(zmq::sockopt::linger, 0);
            client->commands->set(zmq::sockopt::maxmsgsize, int64_t(kMaxMessageBytes));
            client->commands->bind("ipc://" + client->sockets.command);
        } catch (const zmq::error_t& e) {
            LogLine(std::string("channel: command socket: ") + e.what());
            return false;
        }
        client->events = std::make_unique<EventSender>(
            *m_context, "ipc://" + client->sockets.event, [this](const std::vector<uint8_t>& ack) {
                Record(AgentRecord::kAck, ack.data(), ack.size());
            });
        if (!client->events->Bound()) {
            LogLine("channel: event socket: cannot bind");
            return false;
        }
        found = m_clients.emplace(key, std::move(client)).first;
        uint64_t one = 1;
        (void)!write(m_wakeFd, &one, sizeof one); // the serving thread polls it from now on
    }
    ++found->second->streams;
    *sockets = found->second->sockets;
    return true;
}

bool Agent::DropIdleClient() {
    bool running = m_process->IsRunning();
    auto idle = m_clients.end();
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
        if (it->second->streams > 0 || (running && m_owner == it->second))
            continue;
        if (idle == m_clients.end() || it->second->goneSince < idle->second->goneSince)
            idle = it;
    }
    if (idle == m_clients.end())
        return false;
    if (m_owner == idle->second)
        m_owner.reset();
    m_clients.erase(idle);
    return true;
}

void Agent::CloseClientStream(const std::string& key) {
    std::lock_guard<std::mutex> hold(m_clientLock);
    auto found = m_clients.find(key);
    if (found == m_clients.end() || found->second->streams == 0)
        return;
    if (--found->second->streams == 0)
        found->second->goneSince = std::chrono::steady_clock::now();
}

std::shared_ptr<Agent::Client> Agent::EventClient() const {
    std::lock_guard<std::mutex> hold(m_clientLock);
    return m_owner;
}

bool Agent::Offer(std::vector<uint8_t> message, int waitMs, const std::atomic<bool>* cancel) {
    std::shared_ptr<Client> client = EventClient();
    return client && client->events->Offer(std::move(message), waitMs, cancel);
}

bool Agent::StartFront(std::string* error) {
    TcpFrontOptions front;
    front.host = m_options.host;
    front.commandPort = m_options.cmdPort;
    front.eventPort = m_options.eventPort;
    front.open = [this](bool event, const std::string& client) {
        ChannelSockets sockets;
        if (!OpenClientStream(client, &sockets))
            return std::string();
        return event ? sockets.event : sockets.command;
    };
    front.close = [this](bool, const std::string& client) { CloseClientStream(client); };
    front.log = [this](const std::string& line) { LogLine(line); };
    m_front = std::make_unique<TcpFront>(std::move(front));
    if (!m_front->Start(error))
        return false;
    m_cmdPort = m_front->CommandPort();
    m_eventPort = m_front->EventPort();
    return true;
}

bool Agent::Start(std::string* error) {
    m_workRoot = m_options.workDir;
    if (m_workRoot.empty()) {
        // Scripts still get folders of their own, gone with the agent.
        m_ownWorkRoot = std::make_unique<OwnWorkRoot>();
        if (!m_ownWorkRoot->Make(error))
            return false;
        m_workRoot = m_ownWorkRoot->Path();
    } else {
        // Said now, not at every run.
        struct stat info {};
        if (stat(m_workRoot.c_str(), &info) != 0) {
            *error = "work folder " + m_workRoot + ": " + std::strerror(errno);
            return false;
        }
        if (!S_ISDIR(info.st_mode) || access(m_workRoot.c_str(), W_OK | X_OK) != 0) {
            *error = "work folder " + m_workRoot + ": not a folder this user can write in";
            return false;
        }
    }
    m_channelFolder = m_options.channelFolder;
    if (m_channelFolder.empty()) {
        m_channelRoot = std::make_unique<OwnWorkRoot>();
        if (!m_channelRoot->Make(error))
            return false;
        m_channelFolder = m_channelRoot->Path();
    }
    // Scripts are told their run folder's path (getWorkPath); it must not depend on where the
    // agent runs.
    std::error_code ignored;
    m_workRoot = std::filesystem::absolute(m_workRoot, ignored).string();
    m_runProgram = m_options.runProgram.empty() ? GetExecutableFolder() + "quobin-agent-run"
                                                : m_options.runProgram;
    CheckSandbox();
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_context = std::make_unique<zmq::context_t>(1);
    ScriptOutput output;
    output.offer = [this](std::vector<uint8_t> message, int waitMs,
                          const std::atomic<bool>* cancel) {
        return Offer(std::move(message), waitMs, cancel);
    };
    output.force = [this](std::vector<uint8_t> message) {
        if (std::shared_ptr<Client> client = EventClient())
            client->events->Force(std::move(message));
    };
    output.log = [this](const std::string& line) { LogLine(line); };
    m_process = std::make_unique<ScriptProcess>(std::move(output));
    m_thread = std::thread(&Agent::ServeCommands, this);
    if (m_options.channelFolder.empty() && !StartFront(error))
        return false;
    return true;
}

void Agent::SetBehaviour(const AgentBehaviour& behaviour) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_options.behaviour = behaviour;
}

std::vector<AgentRecord> Agent::Records() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return std::vector<AgentRecord>(m_records.begin(), m_records.end());
}

size_t Agent::CommandCount() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_commandCount;
}

std::vector<uint8_t> Agent::LastArchive(std::string* name) const {
    std::lock_guard<std::mutex> hold(m_lock);
    if (name)
        *name = m_lastArchiveName;
    return m_lastArchive;
}

bool Agent::SendLog(int line, const std::string& file, const std::string& text) {
    std::shared_ptr<Client> client = EventClient();
    return client && client->events->Send(BuildLogMessage(line, file, text));
}

bool Agent::SendRaw(std::vector<uint8_t> message) {
    std::shared_ptr<Client> client = EventClient();
    return client && client->events->Send(std::move(message));
}

bool Agent::WaitEventsAcknowledged(int timeoutMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::shared_ptr<Client>> clients;
    {
        std::lock_guard<std::mutex> hold(m_clientLock);
        for (auto& entry : m_clients)
            clients.push_back(entry.second);
    }
    for (auto& client : clients) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (!client->events->WaitIdle(int(std::max<int64_t>(left.count(), 0))))
            return false;
    }
    return true;
}

bool Agent::WaitScriptEnded(int timeoutMs) {
    return !m_process || m_process->WaitEnded(timeoutMs);
}

bool Agent::ScriptRunning() const {
    return m_process && m_process->IsRunning();
}

uint64_t Agent::EventsAcknowledged() const {
    std::lock_guard<std::mutex> hold(m_clientLock);
    uint64_t acknowledged = 0;
    for (auto& entry : m_clients)
        acknowledged += entry.second->events->Acknowledged();
    return acknowledged;
}

std::string AgentLogText(const std::string& line) {
    std::string text;
    size_t end = std::min(line.size(), kMaxAgentLogLine);
    for (size_t i = 0; i < end; ++i) {
        auto byte = uint8_t(line[i]);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        } else {
            text += char(byte);
        }
    }
    if (end < line.size())
        text += "...(" + std::to_string(line.size() - end) + " bytes more)";
    return text;
}

void Agent::LogLine(const std::string& line) {
    std::string text = AgentLogText(line);
    if (m_options.logToStderr)
        std::fprintf(stderr, "quobin-agent: %s\n", text.c_str());
    if (!m_options.logPath.empty()) {
        std::ofstream out(m_options.logPath, std::ios::app);
        out << text << '\n';
    }
}

void Agent::Record(AgentRecord::Kind kind, const uint8_t* bytes, size_t length) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_commandCount += kind == AgentRecord::kCommand;
    if (m_records.size() >= kMaxRecords)
        m_records.pop_front();
    m_records.push_back(
        {kind, std::vector<uint8_t>(bytes, bytes + std::min(length, kRecordBytes)), length});
    if (m_options.logToStderr || !m_options.logPath.empty()) {
        char line[96];
        if (kind == AgentRecord::kCommand)
            std::snprintf(line, sizeof line, "command %d, %zu bytes", length ? bytes[0] : -1,
                          length);
        else
            std::snprintf(line, sizeof line, "acknowledgement, %zu bytes", length);
        LogLine(line);
    }
}

void Agent::ServeCommands() {
    while (!m_quit.load()) {
        WatchClients();
        std::vector<std::shared_ptr<Client>> clients;
        {
            std::lock_guard<std::mutex> hold(m_clientLock);
            for (auto& entry : m_clients)
                clients.push_back(entry.second);
        }
        std::vector<zmq::pollitem_t> items;
        for (auto& client : clients)
            items.push_back({static_cast<void*>(*client->commands), 0, ZMQ_POLLIN, 0});
        items.push_back({nullptr, m_wakeFd, ZMQ_POLLIN, 0});
        try {
            zmq::poll(items.data(), items.size(), std::chrono::milliseconds(50));
        } catch (const zmq::error_t&) {
            return;
        }
        if (items.back().revents & ZMQ_POLLIN) {
            uint64_t count;
            (void)!read(m_wakeFd, &count, sizeof count);
        }
        for (size_t i = 0; i < clients.size() && !m_quit.load(); ++i) {
            if (!(items[i].revents & ZMQ_POLLIN))
                continue;
            std::vector<zmq::message_t> parts;
            try {
                if (!zmq::recv_multipart(*clients[i]->commands, std::back_inserter(parts)))
                    continue;
            } catch (const zmq::error_t&) {
                return;
            }
            if (!parts.empty())
                ServeRequest(clients[i], parts);
        }
    }
}

void Agent::WatchClients() {
    auto now = std::chrono::steady_clock::now();
    bool orphaned = false;
    {
        std::lock_guard<std::mutex> hold(m_clientLock);
        bool running = m_process->IsRunning();
        for (auto it = m_clients.begin(); it != m_clients.end();) {
            Client& client = *it->second;
            bool owner = m_owner == it->second;
            if (client.streams > 0) {
                ++it;
            } else if (owner && running) {
                // A cable pulled and plugged again finds its script within the grace.
                orphaned =
                    !m_orphanStopped &&
                    now - client.goneSince >= std::chrono::milliseconds(m_options.orphanGraceMs);
                ++it;
            } else if (now - client.goneSince < kClientLinger) {
                ++it; // an IDE connecting again soon finds its channel made
            } else {
                if (owner)
                    m_owner.reset();
                it = m_clients.erase(it);
            }
        }
    }
    if (orphaned) {
        m_orphanStopped = true;
        int grace = m_options.orphanGraceMs;
        std::string seconds = std::to_string(grace / 1000);
        if (grace % 1000)
            seconds += "." + std::to_string(grace % 1000 / 100);
        LogLine("run: its client has been gone for " + seconds + " s, the script is stopped");
        m_process->Stop(kStopAnswerMs);
    }
}

void Agent::ServeRequest(const std::shared_ptr<Client>& client,
                         std::vector<zmq::message_t>& parts) {
    {
        // The events go to whoever asks while no script runs, then to the script's client.
        std::lock_guard<std::mutex> hold(m_clientLock);
        if (!m_process->IsRunning())
            m_owner = client;
    }
    m_requester = client.get();
    const zmq::message_t& body = parts.back();
    const auto* request = static_cast<const uint8_t*>(body.data());
    Record(AgentRecord::kCommand, request, body.size());
    int command = body.size() ? request[0] : -1;

    AgentBehaviour behaviour;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        behaviour = m_options.behaviour;
    }
    bool odd = behaviour.onlyCommand < 0 || behaviour.onlyCommand == command;
    std::vector<uint8_t> reply;
    try {
        if (odd && behaviour.shortReply)
            reply.assign(5, 0);
        else if (odd && behaviour.malformedReply)
            reply = MalformedReply();
        else
            reply = Answer(request, body.size());
    } catch (const std::bad_alloc&) {
        LogLine("command " + std::to_string(command) + ": not enough memory");
        reply = ReplyWith({IntField(0)});
    }
    m_requester = nullptr;
    if (odd && behaviour.delayMs > 0) {
        auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(behaviour.delayMs);
        while (!m_quit.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!(odd && behaviour.silent)) {
        try {
            // Routing frames as they came, then the reply in place of the request.
            for (size_t i = 0; i + 1 < parts.size(); ++i)
                client->commands->send(parts[i], zmq::send_flags::sndmore);
            client->commands->send(zmq::buffer(reply), zmq::send_flags::none);
        } catch (const zmq::error_t&) {
        }
    }
    RemoveOldRunFolders();
}

void Agent::RemoveOldRunFolders() {
    for (const std::string& folder : m_oldRunFolders) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    m_oldRunFolders.clear();
}

std::vector<uint8_t> Agent::Answer(const uint8_t* request, size_t length) {
    if (length == 0)
        return ReplyWith({});
    const uint8_t* payload = request + 1;
    size_t payloadLength = length - 1;
    AgentBehaviour behaviour;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        behaviour = m_options.behaviour;
    }
    switch (request[0]) {
    case DEV_CMD_CHECK:
        return ReplyWith({IntField(behaviour.checkAnswer)});
    case DEV_CMD_SNAPSHOT:
        return Snapshot();
    case DEV_CMD_RUN_SCRIPT:
        return RunScript(payload, payloadLength);
    case DEV_CMD_STOP_SCRIPT:
        return ReplyWith({IntField(m_process->Stop(kStopAnswerMs) ? 1 : 0)});
    case DEV_CMD_PREVIEW_UI:
        Tell(DescribePreview(payload, payloadLength));
        return ReplyWith({IntField(behaviour.previewAnswer)});
    case DEV_CMD_OCR:
    case DEV_CMD_FIND_STR:
        return DictionaryTest(request[0], payload, payloadLength, behaviour);
    default:
        return ReplyWith({});
    }
}

std::vector<uint8_t> Agent::Snapshot() {
    int length = 0;
    auto bytes = ReadFileBytes(m_options.screenshotPath.c_str(), &length);
    if (!bytes)
        return ReplyWith({});
    return ReplyWith({std::string(reinterpret_cast<const char*>(bytes.get()), size_t(length))});
}

void Agent::Tell(const std::string& line) {
    LogLine(line);
    // To the one who asked.
    if (m_requester)
        m_requester->events->Offer(BuildLogMessage(0, "", line), 0, nullptr);
}

std::vector<uint8_t> Agent::DictionaryTest(int command, const uint8_t* payload, size_t length,
                                           const AgentBehaviour& behaviour) {
    const std::optional<std::string>& fixed =
        command == DEV_CMD_OCR ? behaviour.ocrAnswer : behaviour.findAnswer;
    if (fixed)
        return ReplyWith({*fixed});
    std::string note;
    std::string reply =
        AnswerDictionaryTest(command, payload, length, m_options.screenshotPath, &note);
    if (!note.empty())
        Tell(note);
    return ReplyWith({reply});
}

void Agent::CheckSandbox() {
    m_bubblewrap = FindBubblewrap(m_options.bubblewrap);
    std::string reason;
    if (m_bubblewrap.empty()) {
        m_sandboxProblem = NoBubblewrapLine();
    } else if (!BuildRunFilter(&m_runFilter, &reason)) {
        m_sandboxProblem = NoFilterLine(reason);
    } else {
        ScriptLaunch probe;
        probe.program = m_runProgram;
        probe.bubblewrap = m_bubblewrap;
        probe.filter = m_runFilter;
        probe.runFolder = m_workRoot + "/probe";
        m_sandboxProblem = ProbeSandbox(probe);
    }
    if (!m_sandboxProblem.empty())
        LogLine("run: no sandbox, scripts are refused: " + m_sandboxProblem);
}

void Agent::RefuseWithoutSandbox(const std::string& line) {
    LogLine("run: refused: " + line);
    if (m_requester)
        m_requester->events->Offer(BuildLogMessage(0, "", line), 0, nullptr);
}

void Agent::Refuse(const std::string& name, const std::string& reason) {
    LogLine("run: refused " + name + ": " + reason);
    // The one who asked sees why nothing runs, also while another's script runs.
    if (m_requester)
        m_requester->events->Offer(BuildLogMessage(0, name, "设备拒绝运行 " + name + ": " + reason),
                                   0, nullptr);
}

std::string Agent::NewRunFolder(const std::string& package, std::string* error) {
    // Each run starts in an empty folder of the agent's naming. Of the package's last run only
    // the device API's settings go on into it; that folder goes once the request is answered.
    std::string pattern = m_workRoot + "/run-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        *error = m_workRoot + ": " + std::strerror(errno);
        return "";
    }
    auto last = m_runFolders.find(package);
    if (last != m_runFolders.end()) {
        CarrySettings(last->second, pattern);
        m_oldRunFolders.push_back(last->second);
        m_runFolders.erase(last);
    } else if (m_runFolders.size() >= kKeptRunFolders) {
        m_oldRunFolders.push_back(m_runFolders.begin()->second);
        m_runFolders.erase(m_runFolders.begin());
    }
    m_runFolders[package] = pattern;
    return pattern;
}

std::vector<uint8_t> Agent::RunScript(const uint8_t* payload, size_t length) {
    FrameReader reader(payload, int(length));
    std::string name = Field(reader);
    int archiveLength = 0;
    const uint8_t* archive = reader.ReadField(&archiveLength);
    if (name.empty() || !archive) {
        LogLine("run: malformed request");
        return ReplyWith({IntField(0)});
    }
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_lastArchive.assign(archive, archive + archiveLength);
        m_lastArchiveName = name;
    }
    std::string error;
    if (!IsPlainArchiveName(name)) {
        Refuse(name, "程序包名须是以 .qb 结尾的普通文件名");
        return ReplyWith({IntField(0)});
    }
    std::string sandboxFailure = m_sandboxProblem;
    if (!sandboxFailure.empty() ||
        !StartRun(name, archive, size_t(archiveLength), &error, &sandboxFailure)) {
        if (!sandboxFailure.empty())
            RefuseWithoutSandbox(sandboxFailure);
        else
            Refuse(name, error);
        return ReplyWith({IntField(0)});
    }
    return ReplyWith({IntField(1)});
}

bool Agent::StartRun(const std::string& name, const uint8_t* archive, size_t length,
                     std::string* error, std::string* sandboxFailure) {
    if (m_process->Busy()) {
        *error = kScriptBusyReason;
        return false;
    }
    PackedScript script;
    if (!CheckPackedScript(archive, length, &script, error))
        return false;
    if (m_runFolderFd >= 0)
        close(m_runFolderFd);
    m_runFolderFd = -1;
    std::string folder = NewRunFolder(name, error);
    if (!folder.empty())
        m_runFolderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_runFolderFd < 0) {
        if (error->empty())
            *error = folder + ": " + std::strerror(errno);
        LogLine("run: " + *error);
        *error = "无法建立运行文件夹";
        return false;
    }
    if (!WriteRunFile(m_runFolderFd, name, archive, length, error))
        return false;
    m_orphanStopped = false;
    std::string screenProblem;
    if (!PlaceRunScreen(m_runFolderFd, m_options.screenshotPath, &screenProblem))
        LogLine("run: no screen for the script: " + screenProblem);
    LogLine("run: " + script.scriptEntry);
    ScriptLaunch launch;
    launch.program = m_runProgram;
    launch.bubblewrap = m_bubblewrap;
    launch.filter = m_runFilter;
    launch.runFolder = folder;
    if (!m_options.confine.landlock)
        launch.flags.push_back("--no-landlock");
    if (!m_options.confine.namespaces)
        launch.flags.push_back("--no-namespaces");
    if (!m_options.confine.seccomp)
        launch.flags.push_back("--no-seccomp");
    launch.flags.push_back(kWorkPathFlag + folder);
    launch.runFolderFd = m_runFolderFd;
    launch.archiveName = name;
    launch.entry = script.scriptEntry;
    if (!m_process->Start(launch, error, sandboxFailure)) {
        LogLine("run: " + *error);
        *error = "无法启动脚本进程";
        return false;
    }
    return true;
}
