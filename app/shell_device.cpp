#include "app/shell_device.h"

#include "device/core/device_services.h"

IDeviceLink* ShellDevice::Link() const {
    return m_services;
}

IDeviceState* ShellDevice::State() const {
    if (m_fixed)
        return m_fixed.get();
    return m_services;
}

bool ShellDevice::IsDeviceConnected() const {
    IDeviceState* state = State();
    return state && state->IsDeviceConnected();
}

bool ShellDevice::IsScriptRunning() const {
    IDeviceState* state = State();
    return state && state->IsScriptRunning();
}

bool ShellDevice::MayScriptRun() const {
    IDeviceState* state = State();
    return state && state->MayScriptRun();
}

std::string ShellDevice::LastRunProject() const {
    IDeviceState* state = State();
    return state ? state->LastRunProject() : std::string();
}

int ShellDevice::StartScriptRun(IScriptEvent* listener, const std::string& projectFile) {
    IDeviceState* state = State();
    return state ? state->StartScriptRun(listener, projectFile) : 0;
}

void ShellDevice::StartScriptStop() {
    if (IDeviceState* state = State())
        state->StartScriptStop();
}

void ShellDevice::DisconnectDevice() {
    if (IDeviceState* state = State())
        state->DisconnectDevice();
}
