#include "agent/core/agent.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <zmq.hpp>
#include <zmq_addon.hpp>

#include "agent/core/agent_events.h"
#include "agent/core/bound_port.h"
#include "agent/core/move_all.h"
#include "agent/core/packed_script.h"
#include "agent/core/script_process.h"
#include "agent/core/script_sandbox.h"
#include "agent/core/work_root.h"
#include "base/app_paths.h"
#include "device/core/dev_client.h"
#include "device/core/frame.h"

namespace {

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

// Writes the archive as a new file in the run folder; whatever had its name goes first.
bool WriteArchive(int folderFd, const std::string& name, const uint8_t* bytes, size_t length,
                  std::string* error) {
    if (unlinkat(folderFd, name.c_str(), 0) != 0 && errno != ENOENT) {
        *error = name + ": " + std::strerror(errno);
        return false;
    }
    int fd =
        openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && MoveAll(bytes, length, [fd](const uint8_t* at, size_t left) {
                  return write(fd, at, left);
              });
    if (!ok)
        *error = name + ": " + std::strerror(errno);
    if (fd >= 0)
        close(fd);
    return ok;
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

Agent::~Agent() {
    m_quit.store(true);
    if (m_events)
        m_events->Close(); // a reader waiting to queue gives up, so it can be joined
    if (m_thread.joinable())
        m_thread.join();
    m_process.reset(); // kills a running script's process
    if (m_runFolderFd >= 0)
        close(m_runFolderFd);
    m_events.reset();
    m_commands.reset();
    m_context.reset();
    m_ownWorkRoot.reset();
}

bool Agent::BindChannel(std::string* error) {
    std::string cmdEndpoint = BindEndpoint(m_options.host, m_options.cmdPort);
    std::string eventEndpoint = BindEndpoint(m_options.host, m_options.eventPort);
    if (!m_options.channelFolder.empty()) {
        m_cmdSocket = m_options.channelFolder + "/command";
        m_eventSocket = m_options.channelFolder + "/event";
        cmdEndpoint = "ipc://" + m_cmdSocket;
        eventEndpoint = "ipc://" + m_eventSocket;
    }
    try {
        m_context = std::make_unique<zmq::context_t>(1);
        m_commands = std::make_unique<zmq::socket_t>(*m_context, zmq::socket_type::router);
        m_commands->set(zmq::sockopt::linger, 0);
        m_commands->set(zmq::sockopt::maxmsgsize, int64_t(kMaxMessageBytes));
        m_commands->bind(cmdEndpoint);
        m_cmdPort = m_cmdSocket.empty() ? BoundPort(*m_commands) : 0;
    } catch (const zmq::error_t& e) {
        *error = std::string("command socket: ") + e.what();
        return false;
    }
    m_events = std::make_unique<EventSender>(*m_context, eventEndpoint,
                                             [this](const std::vector<uint8_t>& ack) {
                                                 Record(AgentRecord::kAck, ack.data(), ack.size());
                                             });
    if (!m_events->Bound()) {
        *error = "event socket: cannot bind";
        return false;
    }
    m_eventPort = m_eventSocket.empty() ? m_events->Port() : 0;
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
    }
    m_runProgram = m_options.runProgram.empty() ? GetExecutableFolder() + "quobin-agent-run"
                                                : m_options.runProgram;
    if (!BindChannel(error))
        return false;
    ScriptOutput output;
    output.offer = [this](std::vector<uint8_t> message, int waitMs,
                          const std::atomic<bool>* cancel) {
        return m_events->Offer(std::move(message), waitMs, cancel);
    };
    output.force = [this](std::vector<uint8_t> message) { m_events->Force(std::move(message)); };
    output.log = [this](const std::string& line) { LogLine(line); };
    m_process = std::make_unique<ScriptProcess>(std::move(output));
    m_thread = std::thread(&Agent::ServeCommands, this);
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
    return m_events && m_events->Send(BuildLogMessage(line, file, text));
}

bool Agent::SendRaw(std::vector<uint8_t> message) {
    return m_events && m_events->Send(std::move(message));
}

bool Agent::WaitEventsAcknowledged(int timeoutMs) {
    return m_events && m_events->WaitIdle(timeoutMs);
}

bool Agent::WaitScriptEnded(int timeoutMs) {
    return !m_process || m_process->WaitEnded(timeoutMs);
}

bool Agent::ScriptRunning() const {
    return m_process && m_process->IsRunning();
}

uint64_t Agent::EventsAcknowledged() const {
    return m_events ? m_events->Acknowledged() : 0;
}

void Agent::LogLine(const std::string& line) {
    if (m_options.logToStderr)
        std::fprintf(stderr, "quobin-agent: %s\n", line.c_str());
    if (!m_options.logPath.empty()) {
        std::ofstream out(m_options.logPath, std::ios::app);
        out << line << '\n';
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
        zmq::pollitem_t item{static_cast<void*>(*m_commands), 0, ZMQ_POLLIN, 0};
        std::vector<zmq::message_t> parts;
        try {
            zmq::poll(&item, 1, std::chrono::milliseconds(50));
            if (!(item.revents & ZMQ_POLLIN))
                continue;
            if (!zmq::recv_multipart(*m_commands, std::back_inserter(parts)))
                continue;
        } catch (const zmq::error_t&) {
            return;
        }
        if (parts.empty())
            continue;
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
        if (odd && behaviour.delayMs > 0) {
            auto until =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(behaviour.delayMs);
            while (!m_quit.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (odd && behaviour.silent)
            continue;
        try {
            // Routing frames as they came, then the reply in place of the request.
            for (size_t i = 0; i + 1 < parts.size(); ++i)
                m_commands->send(parts[i], zmq::send_flags::sndmore);
            m_commands->send(zmq::buffer(reply), zmq::send_flags::none);
        } catch (const zmq::error_t&) {
            return;
        }
    }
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
        return ReplyWith({IntField(behaviour.previewAnswer)});
    case DEV_CMD_OCR:
        return ReplyWith({behaviour.ocrAnswer});
    case DEV_CMD_FIND_STR:
        return ReplyWith({behaviour.findAnswer});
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

void Agent::Refuse(const std::string& name, const std::string& reason) {
    LogLine("run: refused " + name + ": " + reason);
    // The user sees why nothing runs.
    m_events->Offer(BuildLogMessage(0, name, "设备拒绝运行 " + name + ": " + reason), 0, nullptr);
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
    if (!StartRun(name, archive, size_t(archiveLength), &error)) {
        Refuse(name, error);
        return ReplyWith({IntField(0)});
    }
    return ReplyWith({IntField(1)});
}

bool Agent::StartRun(const std::string& name, const uint8_t* archive, size_t length,
                     std::string* error) {
    if (m_process->Busy()) {
        *error = kScriptBusyReason;
        return false;
    }
    PackedScript script;
    if (!CheckPackedScript(archive, length, &script, error))
        return false;
    // The package's run folder: its name without ".qb", made when missing.
    std::string folder = name.substr(0, name.size() - 3);
    if (m_runFolderFd >= 0)
        close(m_runFolderFd);
    m_runFolderFd = OpenWorkFolder(m_workRoot, folder, error);
    if (m_runFolderFd < 0 || !WriteArchive(m_runFolderFd, name, archive, length, error))
        return false;
    LogLine("run: " + script.scriptEntry);
    ScriptLaunch launch;
    launch.program = m_runProgram;
    if (!m_options.confine.landlock)
        launch.flags.push_back("--no-landlock");
    if (!m_options.confine.namespaces)
        launch.flags.push_back("--no-namespaces");
    if (!m_options.confine.seccomp)
        launch.flags.push_back("--no-seccomp");
    launch.runFolderFd = m_runFolderFd;
    launch.archiveName = name;
    launch.entry = script.scriptEntry;
    if (!m_process->Start(launch, error)) {
        LogLine("run: " + *error);
        *error = "无法启动脚本进程";
        return false;
    }
    return true;
}
