#include "agent/core/standin_device.h"

#include "agent/core/agent.h"
#include "device/core/dev_client.h"

StandinDevice::StandinDevice(StandinDeviceOptions options) : options_(std::move(options)) {}

StandinDevice::~StandinDevice() {
    Stop();
}

bool StandinDevice::Start(std::string* error) {
    AdbDeviceOptions adb;
    adb.host = options_.host;
    adb.port = options_.adbPort;
    adb.product = options_.board;
    adb.shell = StandinShellDevice(options_.board);
    adb.shell.startActivity = [this] { return StartAgent(); };
    adb.relayPort = [this](int devicePort) { return RelayPort(devicePort); };
    adb.log = options_.log;
    device_ = std::make_unique<AdbDevice>(std::move(adb));
    return device_->Start(error);
}

std::string StandinDevice::Serial() const {
    return options_.host + ":" + std::to_string(AdbPort());
}

bool StandinDevice::StartAgent() {
    std::lock_guard<std::mutex> guard(lock_);
    if (agent_)
        return true; // already running, as an activity brought to the front
    auto agent = std::make_unique<Agent>(options_.agent);
    std::string error;
    if (!agent->Start(&error)) {
        if (options_.log)
            options_.log("agent: " + error);
        return false;
    }
    agent_ = std::move(agent);
    return true;
}

int StandinDevice::RelayPort(int devicePort) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!agent_)
        return 0;
    if (devicePort == DEV_CMD_PORT)
        return agent_->CommandPort();
    if (devicePort == DEV_EVENT_PORT)
        return agent_->EventPort();
    return 0;
}

int StandinDevice::CommandPort() {
    return RelayPort(DEV_CMD_PORT);
}

int StandinDevice::EventPort() {
    return RelayPort(DEV_EVENT_PORT);
}

void StandinDevice::Stop() {
    if (device_)
        device_->Stop();
    std::lock_guard<std::mutex> guard(lock_);
    agent_.reset();
}
