#pragma once

// The Android Debug Bridge driver. While a device search is on, its watcher thread makes adb
// connect to running emulators and keeps the devices adb reports ready (serial -> board name).
// It also carries out the adb steps of connecting a device: forwarding, the agent check, the
// agent's installation and its start.

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/core/adb_emulators.h"

struct AdbOptions {
    std::string adbPath;            // empty: program folder + "adb/adb"
    std::string procRoot = "/proc"; // where running processes are listed
    unsigned passPauseMs = 500;     // the watcher's rest between two passes of a search
    bool startWatcher = true;       // false: passes run only through WatchPass
    EmulatorTable emulators = DefaultEmulatorTable();
};

// What one adb run gave. ran: adb started and ended by itself within its limit.
struct AdbRun {
    bool ran = false;
    int exitCode = -1;
    std::string output; // empty unless ran
};

class AdbMgr {
public:
    // The program's driver is part of its DeviceServices.
    explicit AdbMgr(AdbOptions options);
    // Ends the watcher and joins it; an adb run under way is waited for (it has its time limit).
    ~AdbMgr();
    AdbMgr(const AdbMgr&) = delete;
    AdbMgr& operator=(const AdbMgr&) = delete;

    // Scanning on; the device map emptied.
    void StartScan();
    // Scanning off; returns a copy of the device map taken under the lock.
    std::map<std::string, std::string> StopScanAndCollect();
    // Scanning off, the map kept.
    void StopScan() { m_scanning = 0; }
    bool IsScanning() const { return m_scanning.load() != 0; }

    // The connect steps; they touch nothing of the driver but the adb path.
    // 1 when adb ran, exited 0 and reported no "error:", else 0.
    int Forward(const std::string& serial, int localPort, int devicePort);
    // 1 when a line of the package list names the package, bare or as "package:NAME".
    int IsPackageInstalled(const std::string& serial, const std::string& package);
    // 0 always; a missing package file is logged and not handed to adb.
    int Install(const std::string& serial, const std::string& packageFile);
    void StartActivity(const std::string& serial, const std::string& component);

    // One watcher pass: emulators among the running processes are connected, then the ready
    // devices are read. False when the processes could not be listed.
    bool WatchPass();
    void RefreshDevices();
    std::string GetBoardName(const std::string& serial);
    void ConnectEmulatorPorts(const std::vector<int>& ports);
    int IsPortOnline(int port);
    void DisconnectPort(int port);
    std::vector<std::string> ListPackages(const std::string& serial);

    const std::string& AdbPath() const { return m_adbPath; }
    // Rounds the watcher has finished (a pass and its rest, or an idle rest): what a caller
    // waits on to know the watcher has had its chance to act.
    unsigned WatcherRounds() const { return m_rounds.load(); }
    std::map<std::string, std::string> CopyDevices();

private:
    AdbRun RunAdb(const std::vector<std::string>& args, unsigned limitMs);
    void WatchLoop();
    void Rest(unsigned ms);

    std::thread m_watcher;
    std::mutex m_lock; // guards m_devices
    std::atomic<int> m_alive{1};
    std::atomic<int> m_scanning{0};
    std::atomic<unsigned> m_rounds{0};
    std::string m_adbPath;
    std::string m_procRoot;
    unsigned m_passPauseMs;
    std::map<std::string, std::string> m_devices;
    EmulatorTable m_emulators;
};

// The device agent, as the connect steps check and start it.
constexpr const char* kAgentPackage = "vud.uz.evivev";
constexpr const char* kAgentActivity = "vud.uz.evivev/.activity.SplashActivity";
