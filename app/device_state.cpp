#include "app/device_state.h"

#include "app/vemt_app.h"
#include "device/core/device_state.h"

namespace {

IDeviceState* State() {
    CvemtApp* app = GetApp();
    return app ? &app->GetDeviceState() : nullptr;
}

} // namespace

bool IsDeviceConnected() {
    IDeviceState* state = State();
    return state && state->IsDeviceConnected();
}

bool IsScriptRunning() {
    IDeviceState* state = State();
    return state && state->IsScriptRunning();
}

std::string GetLastRunProject() {
    IDeviceState* state = State();
    return state ? state->LastRunProject() : std::string();
}

int StartScriptRun(IScriptEvent* listener, const std::string& projectFile) {
    IDeviceState* state = State();
    return state ? state->StartScriptRun(listener, projectFile) : 0;
}

void StartScriptStop() {
    if (IDeviceState* state = State())
        state->StartScriptStop();
}

void DisconnectDevice() {
    if (IDeviceState* state = State())
        state->DisconnectDevice();
}
