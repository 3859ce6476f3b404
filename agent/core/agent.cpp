#include "agent/core/agent.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <zmq.hpp>
#include <zmq_addon.hpp>

#include "agent/core/agent_events.h"
#include "agent/core/bound_port.h"
#include "agent/core/packed_script.h"
#include "agent/core/script_runner.h"
#include "device/core/dev_client.h"
#include "device/core/frame.h"

namespace {
constexpr int kStopWaitMs = 5000;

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

// The folder a package works in: its archive's name without ".qb"; a name that could leave the
// work root gets a fixed one.
std::string WorkFolderName(const std::string& archiveName) {
    std::string stem = archiveName;
    if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, ".qb") == 0)
        stem.resize(stem.size() - 3);
    if (stem.empty() || stem == "." || stem == ".." || stem.find('/') != std::string::npos ||
        stem.find('\0') != std::string::npos)
        return "script";
    return stem;
}

std::string Field(FrameReader& reader) {
    int length = 0;
    const uint8_t* bytes = reader.ReadField(&length);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), size_t(length)) : "";
}
} // namespace

Agent::Agent(AgentOptions options) : m_options(std::move(options)) {}

Agent::~Agent() {
    m_quit.store(true);
    if (m_events)
        m_events->Close(); // a script waiting to send gives up, so it can be joined
    if (m_thread.joinable())
        m_thread.join();
    m_runner.reset();
    m_events.reset();
    m_commands.reset();
    m_context.reset();
    if (!m_ownWorkRoot.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_ownWorkRoot, ignored);
    }
}

bool Agent::Start(std::string* error) {
    m_workRoot = m_options.workDir;
    if (m_workRoot.empty()) {
        // Scripts still get a folder of their own, gone with the agent.
        std::string pattern = (std::filesystem::temp_directory_path() / "quobin-agent-XXXXXX");
        if (!mkdtemp(pattern.data())) {
            *error =
                "cannot make a work folder in " + std::filesystem::temp_directory_path().string();
            return false;
        }
        m_workRoot = m_ownWorkRoot = pattern;
    }
    try {
        m_context = std::make_unique<zmq::context_t>(1);
        m_commands = std::make_unique<zmq::socket_t>(*m_context, zmq::socket_type::router);
        m_commands->set(zmq::sockopt::linger, 0);
        m_commands->bind(BindEndpoint(m_options.host, m_options.cmdPort));
        m_cmdPort = BoundPort(*m_commands);
    } catch (const zmq::error_t& e) {
        *error = std::string("command socket: ") + e.what();
        return false;
    }
    m_events = std::make_unique<EventSender>(*m_context, m_options.host, m_options.eventPort,
                                             [this](const std::vector<uint8_t>& ack) {
                                                 Record(AgentRecord::kAck, ack.data(), ack.size());
                                             });
    if (!m_events->Bound()) {
        *error = "event socket: cannot bind";
        return false;
    }
    m_eventPort = m_events->Port();
    m_runner = std::make_unique<ScriptRunner>(
        [this](std::vector<uint8_t> message, const std::atomic<bool>* cancel) {
            return m_events->Send(std::move(message), cancel);
        });
    m_thread = std::thread(&Agent::ServeCommands, this);
    return true;
}

void Agent::SetBehaviour(const AgentBehaviour& behaviour) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_options.behaviour = behaviour;
}

std::vector<AgentRecord> Agent::Records() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_records;
}

size_t Agent::CommandCount() const {
    std::lock_guard<std::mutex> hold(m_lock);
    size_t n = 0;
    for (const auto& r : m_records)
        n += r.kind == AgentRecord::kCommand;
    return n;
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
    return !m_runner || m_runner->WaitEnded(timeoutMs);
}

bool Agent::ScriptRunning() const {
    return m_runner && m_runner->IsRunning();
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
    m_records.push_back({kind, std::vector<uint8_t>(bytes, bytes + length)});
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
        if (odd && behaviour.shortReply)
            reply.assign(5, 0);
        else if (odd && behaviour.malformedReply)
            reply = MalformedReply();
        else
            reply = Answer(request, body.size());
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
        return ReplyWith({IntField(m_runner->Stop(kStopWaitMs) ? 1 : 0)});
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
    if (!m_options.workDir.empty() && name.find('/') == std::string::npos && name != "..") {
        std::ofstream out(m_options.workDir + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(archive), archiveLength);
    }
    PackedScript script;
    std::string error;
    if (!LoadPackedScript(archive, size_t(archiveLength), &script, &error)) {
        LogLine("run: " + error);
        return ReplyWith({IntField(0)});
    }
    LogLine("run: " + script.scriptEntry);
    bool started = m_runner->Start(std::move(script), m_workRoot, WorkFolderName(name));
    return ReplyWith({IntField(started ? 1 : 0)});
}
