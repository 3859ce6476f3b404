#pragma once

// The stand-in agent as an adb device: adb's transport on a loopback port, the agent's command
// channel started by "am start" on Unix sockets in a folder only this user may enter, and
// "tcp:10081" / "tcp:10082" streams relayed to those sockets. Its only TCP port is adb's
// transport, and only a host holding one of this user's adb keys gets past its handshake, so it
// is exactly as reachable as a phone on USB that trusts this user's computer. The streams of each
// key reach a channel of their own: a script's lines go to the key that started it.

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
    // The keys a host must sign with (unset: this user's adb keys).
    std::function<std::vector<AdbPublicKey>()> trustedKeys;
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
    std::string RelaySocket(int devicePort, const std::string& client);
    void ReleaseRelay(const std::string& client);

    StandinDeviceOptions m_options;
    OwnWorkRoot m_root; // the channel's sockets and, unless given, the run folders
    std::mutex m_lock;  // m_agent
    std::unique_ptr<Agent> m_agent;
    std::unique_ptr<AdbDevice> m_device;
};
