#pragma once

// Runs the discovery engine during a device search and keeps the devices it hears, by address.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/discovery.h"

// One found device. ip is "127.0.0.1" for a device reached through adb; name is the announced
// DATA text of a network device or the board name of an adb device; serial is empty for a
// network device.
struct DevInfo {
    std::string ip;
    std::string name;
    std::string serial;
};

class DevFinder {
public:
    // The program's finder is part of its DeviceServices.
    // A finder whose engine uses this config (tests pass their own port or mode); the finder
    // sets the config's found-callback to itself.
    explicit DevFinder(std::unique_ptr<SsdpConfig> config);
    // Stops a discovery under way and joins its thread.
    ~DevFinder();
    DevFinder(const DevFinder&) = delete;
    DevFinder& operator=(const DevFinder&) = delete;

    // Starts a discovery with an empty device map unless one runs.
    void Start();
    // Stops the discovery (its thread ends at once) and appends the devices heard, in ascending
    // order of their address text. Nothing when no discovery runs.
    void StopAndCollect(std::vector<DevInfo>* list);
    bool IsRunning();

    // A device heard again replaces its name.
    void AddDevice(const std::string& ip, const std::string& name);

private:
    std::unique_ptr<SsdpConfig> m_config;
    SsdpContext* m_engine = nullptr;
    std::mutex m_stateLock;   // start and stop
    std::mutex m_devicesLock; // m_devices
    std::map<std::string, DevInfo> m_devices;
};
