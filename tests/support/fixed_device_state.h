#pragma once

// A device state with fixed flags for window tests: the commands it would start do nothing.

#include <memory>
#include <string>

#include "device/core/device_state.h"

class FixedDeviceState : public IDeviceState {
public:
    bool connected = false;
    bool running = false;
    std::string lastRunProject;

    bool IsDeviceConnected() const override { return connected; }
    bool IsScriptRunning() const override { return running; }
    std::string LastRunProject() const override { return lastRunProject; }
    int StartScriptRun(IScriptEvent*, const std::string&) override { return 0; }
    void StartScriptStop() override {}
    void DisconnectDevice() override {}
};
