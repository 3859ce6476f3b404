#pragma once

// The device as the shell hands it on: the device services while they live, or the state a test
// fixed for the frame's commands. With neither, nothing is connected and nothing runs. The
// application owns it and gives it to the main frame it makes.

#include <memory>
#include <string>

#include "device/core/device_state.h"

class DeviceServices;
class IDeviceLink;

class ShellDevice : public IDeviceState {
public:
    // The services made at start-up; null once they are gone.
    void SetServices(DeviceServices* services) { m_services = services; }
    // Flags and device commands of the frame come from `state`; null returns to the services.
    void SetFixedState(std::unique_ptr<IDeviceState> state) { m_fixed = std::move(state); }

    // The link the windows reach the device through; null without services.
    IDeviceLink* Link() const;
    // The services, for the device search; null without them.
    DeviceServices* Services() const { return m_services; }

    bool IsDeviceConnected() const override;
    bool IsScriptRunning() const override;
    bool MayScriptRun() const override;
    std::string LastRunProject() const override;
    int StartScriptRun(IScriptEvent* listener, const std::string& projectFile) override;
    void StartScriptStop() override;
    void DisconnectDevice() override;

private:
    IDeviceState* State() const;

    DeviceServices* m_services = nullptr;
    std::unique_ptr<IDeviceState> m_fixed;
};
