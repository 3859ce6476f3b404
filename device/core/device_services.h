#pragma once

// The device services of the program: the command channel's client, the script manager, the adb
// driver and the device finder. The application makes one at start-up and destroys it at exit;
// the destructor stops every thread of the four and joins it, cutting blocking calls short
// first, so that it returns promptly even while a device is connected, searched for or running
// a script.

#include <memory>

#include "device/core/adb_mgr.h"
#include "device/core/dev_client.h"
#include "device/core/dev_finder.h"
#include "device/core/device_state.h"
#include "device/core/script_mgr.h"

class DeviceServices : public IDeviceState {
public:
    // discovery: the finder's engine config (tests pass their own port); null for the default.
    explicit DeviceServices(AdbOptions adb = AdbOptions(),
                            std::unique_ptr<SsdpConfig> discovery = nullptr);
    ~DeviceServices() override;
    DeviceServices(const DeviceServices&) = delete;
    DeviceServices& operator=(const DeviceServices&) = delete;

    DevClient& Client() { return *m_client; }
    ScriptMgr& Scripts() { return *m_scripts; }
    AdbMgr& Adb() { return *m_adb; }
    DevFinder& Finder() { return *m_finder; }

    // The services the program made, for windows that reach the device without a shell (the
    // snap tools); null before start-up and after exit. The last one made while none lives.
    static DeviceServices* Current();

    // IDeviceState.
    bool IsDeviceConnected() const override;
    bool IsScriptRunning() const override;
    std::string LastRunProject() const override;
    int StartScriptRun(IScriptEvent* listener, const std::string& projectFile) override;
    void StartScriptStop() override;
    void DisconnectDevice() override;

private:
    std::unique_ptr<DevClient> m_client;
    std::unique_ptr<ScriptMgr> m_scripts;
    std::unique_ptr<AdbMgr> m_adb;
    std::unique_ptr<DevFinder> m_finder;
};
