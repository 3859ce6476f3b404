#pragma once

// Makes an adb server hold the stand-in device while it runs: "adb connect" at the start,
// "adb disconnect" at the end, through the given adb program.

#include <string>

class AdbRegistration {
public:
    AdbRegistration(std::string adbPath, std::string serial)
        : adbPath_(std::move(adbPath)), serial_(std::move(serial)) {}

    // True when adb reports the device connected; *output receives what adb printed.
    bool Register(std::string* output);
    // Lets the device go, when Register succeeded.
    void Unregister();
    const std::string& Serial() const { return serial_; }

private:
    std::string adbPath_;
    std::string serial_;
    bool registered_ = false;
};

// The adb beside the running program ("adb/adb"), or "adb" from PATH when there is none.
std::string AdbBesideProgram();
