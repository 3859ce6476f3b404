#pragma once

// The few shell commands a stand-in device answers over adb: its board name, its package list
// and the start of the agent's activity. Output lines end with CR LF, as an old device's do.

#include <functional>
#include <string>
#include <vector>

struct AdbShellDevice {
    std::string board = "quobin-standin";
    std::vector<std::string> packages; // listed by "pm -l" as "package:NAME"
    std::string activity;              // the one component "am start -n" can start
    // Starts that activity; false when it could not be started.
    std::function<bool()> startActivity;
};

// The default device: the agent's package among a few system ones, the agent's activity.
AdbShellDevice StandinShellDevice(const std::string& board);

// The output of a "shell:" command, or false when the device does not offer the command.
bool AnswerShellCommand(const AdbShellDevice& device, const std::string& command,
                        std::string* output);
