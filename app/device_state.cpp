#include "app/device_state.h"

#include <mutex>
#include <optional>

#include "device/core/dev_client.h"
#include "device/core/script_mgr.h"

namespace {

std::mutex g_lock;
std::optional<DeviceStateOverride> g_override;

std::optional<DeviceStateOverride> Override() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_override;
}

} // namespace

bool IsDeviceConnected() {
    if (auto state = Override())
        return state->connected;
    return GetDevClient()->IsConnected();
}

bool IsScriptRunning() {
    if (auto state = Override())
        return state->running;
    return GetScriptMgr()->IsRunning();
}

std::string GetLastRunProject() {
    if (auto state = Override())
        return state->lastRunProject;
    return GetScriptMgr()->GetScriptPath();
}

int StartScriptRun(IScriptEvent* listener, const std::string& projectFile) {
    if (Override())
        return 0;
    return GetScriptMgr()->RunScript(listener, projectFile.c_str());
}

void StartScriptStop() {
    if (!Override())
        GetScriptMgr()->StartStop();
}

void DisconnectDevice() {
    if (!Override())
        GetDevClient()->Disconnect();
}

void SetDeviceStateOverride(const DeviceStateOverride* state) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (state)
        g_override = *state;
    else
        g_override.reset();
}
