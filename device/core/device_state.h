#pragma once

// The device as the shell's commands see it: the flags that command states follow and the calls
// of the frame's device commands. The program's DeviceServices is one; tests of the windows hand
// the application another with fixed flags.

#include <string>

class IScriptEvent;

class IDeviceState {
public:
    virtual ~IDeviceState() = default;

    virtual bool IsDeviceConnected() const = 0;
    virtual bool IsScriptRunning() const = 0;
    // A script may still run on the device, also one out of sight since a lost link: what the
    // stop command follows.
    virtual bool MayScriptRun() const { return IsScriptRunning(); }
    // The project file of the last run; empty before the first run.
    virtual std::string LastRunProject() const = 0;

    // 1 when a run was started.
    virtual int StartScriptRun(IScriptEvent* listener, const std::string& projectFile) = 0;
    virtual void StartScriptStop() = 0;
    // The user's disconnect: no script is taken as running afterwards.
    virtual void DisconnectDevice() = 0;
};
