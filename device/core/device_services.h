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
#include "device/core/device_link.h"
#include "device/core/device_state.h"
#include "device/core/script_mgr.h"

class DeviceServices : public IDeviceState, public IDeviceLink {
public:
    // discovery: the finder's engine config (tests pass their own port); null for the default.
    // packing: how a run packs and a preview builds its archive (ScriptMgr).
    explicit DeviceServices(AdbOptions adb = AdbOptions(),
                            std::unique_ptr<SsdpConfig> discovery = nullptr,
                            PackFunctions packing = PackFunctions());
    ~DeviceServices() override;
    DeviceServices(const DeviceServices&) = delete;
    DeviceServices& operator=(const DeviceServices&) = delete;

    DevClient& Client() { return *m_client; }
    ScriptMgr& Scripts() { return *m_scripts; }
    AdbMgr& Adb() { return *m_adb; }
    DevFinder& Finder() { return *m_finder; }

    // IDeviceState.
    bool IsDeviceConnected() const override;
    bool IsScriptRunning() const override;
    bool MayScriptRun() const override;
    std::string LastRunProject() const override;
    int StartScriptRun(IScriptEvent* listener, const std::string& projectFile) override;
    void StartScriptStop() override;
    void DisconnectDevice() override;

    // IDeviceLink: requests on the client's workers.
    bool IsConnected() const override;
    bool StartRequest(int command, std::string payload,
                      std::function<void(DeviceReply reply)> done) override;
    bool StartWork(std::function<void(DevClient& client)> work) override;
    int PreviewUi(const std::string& layout, const std::string& resources) override;

private:
    std::unique_ptr<DevClient> m_client;
    std::unique_ptr<ScriptMgr> m_scripts;
    std::unique_ptr<AdbMgr> m_adb;
    std::unique_ptr<DevFinder> m_finder;
};
