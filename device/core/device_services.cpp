#include "device/core/device_services.h"

#include <atomic>

namespace {
std::atomic<DeviceServices*> g_current{nullptr};
} // namespace

DeviceServices::DeviceServices(AdbOptions adb, std::unique_ptr<SsdpConfig> discovery)
    : m_client(std::make_unique<DevClient>()), m_scripts(std::make_unique<ScriptMgr>(*m_client)),
      m_adb(std::make_unique<AdbMgr>(std::move(adb))),
      m_finder(std::make_unique<DevFinder>(
          discovery ? std::move(discovery) : std::unique_ptr<SsdpConfig>(SsdpNewConfig()))) {
    DeviceServices* none = nullptr;
    g_current.compare_exchange_strong(none, this);
}

DeviceServices::~DeviceServices() {
    DeviceServices* self = this;
    g_current.compare_exchange_strong(self, nullptr);
    // The link down first: a connect, run or stop waiting on the device fails at once. The
    // client's workers (a device search's connect steps) use the adb driver: joined before it.
    m_client->Close();
    m_finder.reset();
    m_adb.reset();
    m_scripts.reset();
    m_client.reset();
}

DeviceServices* DeviceServices::Current() {
    return g_current.load();
}

DevClient* GetDevClient() {
    DeviceServices* services = DeviceServices::Current();
    return services ? &services->Client() : nullptr;
}

ScriptMgr* GetScriptMgr() {
    DeviceServices* services = DeviceServices::Current();
    return services ? &services->Scripts() : nullptr;
}

bool DeviceServices::IsDeviceConnected() const {
    return m_client->IsConnected();
}

bool DeviceServices::IsScriptRunning() const {
    return m_scripts->IsRunning();
}

std::string DeviceServices::LastRunProject() const {
    return m_scripts->GetScriptPath();
}

int DeviceServices::StartScriptRun(IScriptEvent* listener, const std::string& projectFile) {
    return m_scripts->RunScript(listener, projectFile.c_str());
}

void DeviceServices::StartScriptStop() {
    m_scripts->StartStop();
}

void DeviceServices::DisconnectDevice() {
    m_client->Disconnect();
}
