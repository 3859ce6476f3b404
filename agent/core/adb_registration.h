#pragma once

// Makes an adb server hold the stand-in device while it runs: "adb connect" at the start and
// again whenever the server it was registered with goes away or lets it go, "adb disconnect" at
// the end, through the given adb program.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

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

// Keeps the device registered: while no adb host holds it (hostCount() is 0) and an adb server
// listens, it registers again, at most every few seconds. A server that is not running is not
// started: the device comes back when something else starts one.
class AdbRegistrationKeeper {
public:
    AdbRegistrationKeeper(AdbRegistration& registration, std::function<int()> hostCount,
                          std::function<void(const std::string& line)> log);
    ~AdbRegistrationKeeper();
    void Start();
    void Stop();

private:
    void Loop();

    AdbRegistration& m_registration;
    std::function<int()> m_hostCount;
    std::function<void(const std::string&)> m_log;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_quit = false;
    std::thread m_thread;
};

// Whether an adb server listens where the adb program would look for it (ANDROID_ADB_SERVER_PORT,
// else 5037, on the loopback address).
bool AdbServerListening();

// The adb beside the running program ("adb/adb"), or "adb" from PATH when there is none.
std::string AdbBesideProgram();
