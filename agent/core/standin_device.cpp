#include "agent/core/standin_device.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "agent/core/agent.h"
#include "protocol/dev_command.h"

StandinDevice::StandinDevice(StandinDeviceOptions options) : m_options(std::move(options)) {}

StandinDevice::~StandinDevice() {
    Stop();
}

bool StandinDevice::Start(std::string* error) {
    if (!m_root.Make(error))
        return false;
    m_options.agent.channelFolder = m_root.Path();
    if (m_options.agent.workDir.empty()) {
        m_options.agent.workDir = m_root.Path() + "/runs";
        if (mkdir(m_options.agent.workDir.c_str(), 0700) != 0) {
            *error = m_options.agent.workDir + ": " + std::strerror(errno);
            return false;
        }
    }
    AdbDeviceOptions adb;
    adb.host = m_options.host;
    adb.port = m_options.adbPort;
    adb.product = m_options.board;
    adb.shell = StandinShellDevice(m_options.board);
    adb.shell.startActivity = [this] { return StartAgent(); };
    if (m_options.trustedKeys)
        adb.trustedKeys = m_options.trustedKeys;
    adb.relaySocket = [this](int devicePort, const std::string& client) {
        return RelaySocket(devicePort, client);
    };
    adb.releaseRelay = [this](int, const std::string& client) { ReleaseRelay(client); };
    adb.log = m_options.log;
    m_device = std::make_unique<AdbDevice>(std::move(adb));
    return m_device->Start(error);
}

std::string StandinDevice::Serial() const {
    return m_options.host + ":" + std::to_string(AdbPort());
}

bool StandinDevice::StartAgent() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_agent)
        return true; // already running, as an activity brought to the front
    auto agent = std::make_unique<Agent>(m_options.agent);
    std::string error;
    if (!agent->Start(&error)) {
        if (m_options.log)
            m_options.log("agent: " + error);
        return false;
    }
    m_agent = std::move(agent);
    return true;
}

std::string StandinDevice::RelaySocket(int devicePort, const std::string& client) {
    std::lock_guard<std::mutex> guard(m_lock);
    ChannelSockets sockets;
    if (!m_agent || (devicePort != DEV_CMD_PORT && devicePort != DEV_EVENT_PORT) ||
        !m_agent->OpenClientStream(client, &sockets))
        return "";
    return devicePort == DEV_CMD_PORT ? sockets.command : sockets.event;
}

void StandinDevice::ReleaseRelay(const std::string& client) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_agent)
        m_agent->CloseClientStream(client);
}

bool StandinDevice::AgentRunning() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_agent != nullptr;
}

void StandinDevice::Stop() {
    if (m_device)
        m_device->Stop();
    std::lock_guard<std::mutex> guard(m_lock);
    m_agent.reset();
}
