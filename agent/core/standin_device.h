#pragma once

// The stand-in agent as an adb device: adb's transport on a loopback port, the agent's command
// channel started by "am start" on ports of its own (adb's forwards hold the host's 10081 and
// 10082), and "tcp:10081" / "tcp:10082" streams relayed to those ports.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "agent/core/adb_device.h"
#include "agent/core/agent_options.h"

class Agent;

struct StandinDeviceOptions {
    AgentOptions agent; // its ports: 0 picks free ones
    std::string host = "127.0.0.1";
    int adbPort = 0; // 0 picks a free port
    std::string board = "quobin-standin";
    std::function<void(const std::string& line)> log;
};

class StandinDevice {
public:
    explicit StandinDevice(StandinDeviceOptions options);
    ~StandinDevice();

    bool Start(std::string* error);
    int AdbPort() const { return m_device ? m_device->Port() : 0; }
    // "HOST:PORT", the serial adb lists the device under.
    std::string Serial() const;
    // The agent's command and event ports, 0 until started.
    int CommandPort();
    int EventPort();
    void Stop();

private:
    bool StartAgent();
    int RelayPort(int devicePort);

    StandinDeviceOptions m_options;
    std::mutex m_lock; // m_agent
    std::unique_ptr<Agent> m_agent;
    std::unique_ptr<AdbDevice> m_device;
};
