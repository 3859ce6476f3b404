#pragma once

// The stand-in agent as an adb device: adb's transport on a loopback port, the agent's command
// channel started by "am start" on Unix sockets in a folder only this user may enter, and
// "tcp:10081" / "tcp:10082" streams relayed to those sockets. Its only TCP port is adb's
// transport, so it is exactly as reachable as a phone on USB. The event port takes one stream
// at a time, so a second client cannot take half of a script's lines.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "agent/core/adb_device.h"
#include "agent/core/agent_options.h"
#include "agent/core/work_root.h"

class Agent;

struct StandinDeviceOptions {
    AgentOptions agent; // its channel runs over Unix sockets whatever its ports say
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
    // Whether "am start" has started the agent.
    bool AgentRunning();
    // Connections of adb hosts that have sent their handshake.
    int HostCount() { return m_device ? m_device->HostCount() : 0; }
    void Stop();

private:
    bool StartAgent();
    std::string RelaySocket(int devicePort);

    StandinDeviceOptions m_options;
    OwnWorkRoot m_root; // the channel's sockets and, unless given, the run folders
    std::mutex m_lock;  // m_agent, m_eventRelayed
    std::unique_ptr<Agent> m_agent;
    bool m_eventRelayed = false; // a stream to the event port is open
    std::unique_ptr<AdbDevice> m_device;
};
