#include "device/core/adb_mgr.h"

#include <chrono>
#include <filesystem>

#include "services/run_command.h"
#include "base/app_paths.h"
#include "base/output_log.h"
#include "device/core/adb_output.h"

namespace {

constexpr unsigned kAdbLimitMs = 3000;
constexpr unsigned kInstallLimitMs = 30000;
constexpr unsigned kIdleSleepMs = 500;

std::string LocalSerial(int port) {
    return "127.0.0.1:" + std::to_string(port);
}

std::string DefaultAdbPath() {
    std::string folder = GetProgramPath();
    if (folder.empty()) {
        folder = GetExecutableFolder();
    }
    return folder + "adb/adb";
}

} // namespace

AdbMgr::AdbMgr(AdbOptions options)
    : m_adbPath(options.adbPath.empty() ? DefaultAdbPath() : options.adbPath),
      m_procRoot(options.procRoot), m_passPauseMs(options.passPauseMs),
      m_emulators(std::move(options.emulators)) {
    if (options.startWatcher) {
        try {
            m_watcher = std::thread(&AdbMgr::WatchLoop, this);
        } catch (const std::system_error&) {
            // No watcher: a search then finds no adb devices.
        }
    }
}

AdbMgr::~AdbMgr() {
    m_alive = 0;
    m_scanning = 0;
    if (m_watcher.joinable()) {
        m_watcher.join();
    }
}

AdbRun AdbMgr::RunAdb(const std::vector<std::string>& args, unsigned limitMs) {
    CommandOptions options;
    options.timeLimitMs = limitMs;
    CommandResult result = RunCommand(m_adbPath, args, options);
    AdbRun run;
    // A missing adb, one killed by a signal or one that ran past its limit gives no output.
    if (result.outcome == RunOutcome::Exited) {
        run.ran = true;
        run.exitCode = result.exitCode;
        run.output = std::move(result.output);
    }
    return run;
}

void AdbMgr::StartScan() {
    m_scanning = 1;
    std::lock_guard<std::mutex> guard(m_lock);
    m_devices.clear();
}

std::map<std::string, std::string> AdbMgr::StopScanAndCollect() {
    m_scanning = 0;
    return CopyDevices();
}

std::map<std::string, std::string> AdbMgr::CopyDevices() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_devices;
}

int AdbMgr::Forward(const std::string& serial, int localPort, int devicePort) {
    AdbRun run = RunAdb({"-s", serial, "forward", "tcp:" + std::to_string(localPort),
                         "tcp:" + std::to_string(devicePort)},
                        kAdbLimitMs);
    // adb may print the port it bound; success is a clean exit without an error report.
    return run.ran && run.exitCode == 0 && !AdbOutputHasError(run.output) ? 1 : 0;
}

std::vector<std::string> AdbMgr::ListPackages(const std::string& serial) {
    return ParsePackageList(RunAdb({"-s", serial, "shell", "pm", "-l"}, kAdbLimitMs).output);
}

int AdbMgr::IsPackageInstalled(const std::string& serial, const std::string& package) {
    for (const std::string& line : ListPackages(serial)) {
        if (PackageLineNames(line, package)) {
            return 1;
        }
    }
    return 0;
}

int AdbMgr::Install(const std::string& serial, const std::string& packageFile) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(packageFile, error)) {
        // adb would only report the missing file; say what is missing instead.
        PrintToLog("设备代理安装包未随程序提供: %s，不安装", packageFile.c_str());
        return 0;
    }
    RunAdb({"-s", serial, "install", packageFile}, kInstallLimitMs);
    return 0;
}

void AdbMgr::StartActivity(const std::string& serial, const std::string& component) {
    RunAdb({"-s", serial, "shell", "am", "start", "-n", component}, kAdbLimitMs);
}

std::string AdbMgr::GetBoardName(const std::string& serial) {
    AdbRun run = RunAdb({"-s", serial, "shell", "getprop", "ro.product.board"}, kAdbLimitMs);
    return ParseBoardName(run.output);
}

void AdbMgr::RefreshDevices() {
    AdbRun run = RunAdb({"devices"}, kAdbLimitMs);
    for (const std::string& serial : ParseReadyDevices(run.output)) {
        std::string board = GetBoardName(serial);
        std::lock_guard<std::mutex> guard(m_lock);
        m_devices[serial] = board;
    }
}

void AdbMgr::DisconnectPort(int port) {
    // "disconnect" with the serial as its argument drops that port only; "-s <serial> disconnect"
    // would drop every TCP device.
    RunAdb({"disconnect", LocalSerial(port)}, kAdbLimitMs);
}

int AdbMgr::IsPortOnline(int port) {
    AdbRun run = RunAdb({"devices"}, kAdbLimitMs);
    for (AdbPortState state : ParsePortStates(run.output, port)) {
        if (!IsScanning()) {
            break;
        }
        if (state == AdbPortState::Offline) {
            DisconnectPort(port);
        } else if (state == AdbPortState::Ready) {
            return 1;
        }
    }
    return 0;
}

void AdbMgr::ConnectEmulatorPorts(const std::vector<int>& ports) {
    for (int port : ports) {
        if (!IsScanning()) {
            return;
        }
        if (IsPortOnline(port) == 0 && IsScanning()) {
            RunAdb({"connect", LocalSerial(port)}, kAdbLimitMs);
        }
    }
}

bool AdbMgr::WatchPass() {
    std::vector<std::vector<int>> running;
    if (!FindRunningEmulators(m_procRoot, m_emulators, &running)) {
        return false;
    }
    for (const std::vector<int>& ports : running) {
        if (!IsScanning()) {
            break;
        }
        ConnectEmulatorPorts(ports);
    }
    RefreshDevices();
    return true;
}

void AdbMgr::Rest(unsigned ms) {
    // In short steps, so a driver being destroyed is not held up.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (m_alive.load() != 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void AdbMgr::WatchLoop() {
    while (m_alive.load() != 0) {
        if (!IsScanning()) {
            Rest(kIdleSleepMs);
        } else {
            WatchPass();
            // adb is not run back to back: a pass, then a rest.
            Rest(m_passPauseMs);
        }
        ++m_rounds;
    }
}
