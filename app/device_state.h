#pragma once

// The device link as the shell sees it: the connected and running flags that command states
// follow, and the calls the frame's device commands make. Every read of the link goes through
// here, so that the frame does not care where the flags live.

#include <string>

class IScriptEvent;

bool IsDeviceConnected();
bool IsScriptRunning();
// The project file of the last run; empty before the first run.
std::string GetLastRunProject();

// 1 when a run was started.
int StartScriptRun(IScriptEvent* listener, const std::string& projectFile);
void StartScriptStop();
void DisconnectDevice();

// Test seam: fixes the flags (and the last run's project) instead of asking the device link.
struct DeviceStateOverride {
    bool connected = false;
    bool running = false;
    std::string lastRunProject;
};
void SetDeviceStateOverride(const DeviceStateOverride* state);
