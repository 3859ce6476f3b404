#pragma once

// The device as the shell's commands read it: the application's IDeviceState (its device
// services, or the state a test handed it). Every read of the link goes through here, so that
// the frame does not care where the flags live.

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
