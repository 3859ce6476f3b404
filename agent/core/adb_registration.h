#pragma once

// Makes an adb server hold the stand-in device while it runs: "adb connect" at the start,
// "adb disconnect" at the end, through the given adb program.

#include <string>

class AdbRegistration {
public:
    AdbRegistration(std::string adbPath, std::string serial)
        : m_adbPath(std::move(adbPath)), m_serial(std::move(serial)) {}

    // True when adb reports the device connected; *output receives what adb printed.
    bool Register(std::string* output);
    // Lets the device go, when Register succeeded.
    void Unregister();
    const std::string& Serial() const { return m_serial; }

private:
    std::string m_adbPath;
    std::string m_serial;
    bool m_registered = false;
};

// The adb beside the running program ("adb/adb"), or "adb" from PATH when there is none.
std::string AdbBesideProgram();
