// quobin-agent: the stand-in device agent. Serves the command channel until interrupted.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "agent/core/adb_registration.h"
#include "agent/core/agent.h"
#include "agent/core/bound_port.h"
#include "agent/core/standin_device.h"
#include "base/atomic_file.h"
#include "protocol/discovery.h"

namespace {
// How long the adb-device mode waits for adb to hold it before it writes its port file anyway.
constexpr int kRegisterWaitMs = 20000;

// SIGINT and SIGTERM end the agent. They are blocked in every thread (the threads started later
// inherit the mask) and taken by the main thread alone: a handler may run on any thread, and
// would leave the main thread waiting.
sigset_t QuitSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

// What follows SIGINT or SIGTERM (ending the scripts' processes, letting adb go) must not keep
// the agent longer than two seconds: past that it ends at once, and the kernel ends its scripts'
// processes with it.
void EndSoonAfterQuit() {
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1800));
        _exit(0);
    }).detach();
}

// Waits for SIGINT or SIGTERM.
void WaitForQuitSignal() {
    sigset_t signals = QuitSignals();
    int signal = 0;
    while (sigwait(&signals, &signal) != 0) {
    }
    EndSoonAfterQuit();
}

// Waits until done() holds or ms pass; false when SIGINT or SIGTERM came meanwhile.
template <typename Done> bool WaitUnlessQuit(Done done, int ms) {
    sigset_t signals = QuitSignals();
    timespec step{0, 50 * 1000 * 1000};
    for (int waited = 0; waited < ms && !done(); waited += 50) {
        if (sigtimedwait(&signals, nullptr, &step) > 0) {
            EndSoonAfterQuit();
            return false;
        }
    }
    return true;
}

void Usage() {
    std::fprintf(stderr,
                 "usage: quobin-agent [--host ADDR] [--cmd-port N] [--event-port N]\n"
                 "  [--screenshot FILE] [--work-dir DIR] [--log FILE] [--quiet]\n"
                 "  [--port-file FILE] [--orphan-grace SECONDS] [--delay-ms N] [--silent]\n"
                 "  [--short-reply] [--malformed-reply] [--only-command N] [--check-answer N]\n"
                 "  [--discoverable NAME]\n"
                 "Ports 0 pick free ones; --port-file receives \"CMD EVENT\".\n"
                 "In this plain mode the two ports are TCP ports: ANY LOCAL USER (and,\n"
                 "with a --host other than a loopback address, anyone who reaches them)\n"
                 "can connect and run scripts here. Use --adb-device on a shared machine.\n"
                 "--work-dir must be an existing folder; each run gets a new folder in it.\n"
                 "A script whose client has had no connection for --orphan-grace seconds\n"
                 "(default 30) is stopped.\n"
                 "--discoverable answers the IDE's device search on the local network\n"
                 "under NAME (use it with --host \"*\").\n"
                 "--adb-device [--adb-port N] [--board NAME] [--adb PATH] [--no-register]\n"
                 "  serves as a device for adb on 127.0.0.1:N (0 or none: a free port;\n"
                 "  --host sets the address) and keeps adb (default: adb/adb beside this\n"
                 "  program) connected to it until the agent ends; only a host with one of\n"
                 "  this user's adb keys (~/.android/adbkey, ADB_VENDOR_KEYS) is let in;\n"
                 "  \"am start\" starts the command channel on Unix sockets only this user\n"
                 "  can reach, so adb's transport port is its only TCP port; the port is\n"
                 "  printed even with --quiet, and --port-file receives it once adb holds\n"
                 "  the device.\n"
                 "Every script runs inside bubblewrap (bwrap), in a process of its own\n"
                 "with no network and no writes outside its run folder; a stop ends it\n"
                 "within a second. Without bwrap, runs are refused.\n");
}

void AppendLine(const std::string& path, const std::string& line) {
    if (!path.empty())
        std::ofstream(path, std::ios::app) << line << '\n';
}

// Serves as an adb device until interrupted, registered with adb meanwhile.
int RunAdbDevice(StandinDeviceOptions options, const std::string& adbPath, bool registerWithAdb,
                 const std::string& portFile) {
    bool verbose = options.agent.logToStderr;
    std::string logPath = options.agent.logPath;
    options.log = [verbose, logPath](const std::string& line) {
        if (verbose)
            std::fprintf(stderr, "quobin-agent: %s\n", line.c_str());
        AppendLine(logPath, line);
    };
    StandinDevice device(options);
    std::string error;
    if (!device.Start(&error)) {
        std::fprintf(stderr, "quobin-agent: %s\n", error.c_str());
        return 1;
    }
    std::string warning = ExposureWarning(options.host);
    if (!warning.empty())
        std::fprintf(stderr, "quobin-agent: %s\n", warning.c_str());
    // adb reaches a device listening on every address through the loopback one.
    std::string serial = IsLoopbackHost(options.host)
                             ? device.Serial()
                             : "127.0.0.1:" + std::to_string(device.AdbPort());
    // Said even when quiet: with it a user can "adb connect" the device by hand.
    std::fprintf(stderr, "quobin-agent: adb device %s (board %s)\n", serial.c_str(),
                 options.board.c_str());
    AdbRegistration registration(adbPath.empty() ? AdbBesideProgram() : adbPath, serial);
    auto sayFailure = [logPath](const std::string& line) {
        // Said even when quiet: without it the IDE's device search cannot list the device.
        std::fprintf(stderr, "quobin-agent: %s\n", line.c_str());
        AppendLine(logPath, line);
    };
    AdbRegistrationKeeper keeper(
        registration, [&device] { return device.HostCount(); }, sayFailure);
    bool quit = false;
    if (registerWithAdb) {
        std::string output;
        if (!registration.Register(&output))
            sayFailure("adb did not connect to " + registration.Serial() + ": " + output);
        keeper.Start();
        // The port file says adb holds the device; a first try that adb's new server did not
        // answer is repeated by the keeper meanwhile.
        quit = !WaitUnlessQuit([&device] { return device.HostCount() > 0; }, kRegisterWaitMs);
    }
    // Whole or not at all: whoever waits for the file reads it as soon as it appears.
    if (!portFile.empty())
        WriteFileAtomic(portFile, std::to_string(device.AdbPort()) + "\n");
    if (!quit)
        WaitForQuitSignal();
    keeper.Stop();
    registration.Unregister();
    device.Stop();
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    AgentOptions options;
    options.logToStderr = true;
    std::string portFile;
    std::string discoverableName;
    StandinDeviceOptions adbDevice;
    bool adbMode = false, registerWithAdb = true, hostGiven = false;
    std::string adbPath;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                Usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--host")
            options.host = value(), hostGiven = true;
        else if (a == "--cmd-port")
            options.cmdPort = std::atoi(value());
        else if (a == "--event-port")
            options.eventPort = std::atoi(value());
        else if (a == "--screenshot")
            options.screenshotPath = value();
        else if (a == "--work-dir")
            options.workDir = value();
        else if (a == "--orphan-grace")
            options.orphanGraceMs = std::max(0, std::atoi(value())) * 1000;
        else if (a == "--log")
            options.logPath = value();
        else if (a == "--quiet")
            options.logToStderr = false;
        else if (a == "--port-file")
            portFile = value();
        else if (a == "--delay-ms")
            options.behaviour.delayMs = std::atoi(value());
        else if (a == "--silent")
            options.behaviour.silent = true;
        else if (a == "--short-reply")
            options.behaviour.shortReply = true;
        else if (a == "--malformed-reply")
            options.behaviour.malformedReply = true;
        else if (a == "--only-command")
            options.behaviour.onlyCommand = std::atoi(value());
        else if (a == "--check-answer")
            options.behaviour.checkAnswer = std::atoi(value());
        else if (a == "--discoverable")
            discoverableName = value();
        else if (a == "--adb-device")
            adbMode = true;
        else if (a == "--adb-port")
            adbDevice.adbPort = std::atoi(value());
        else if (a == "--board")
            adbDevice.board = value();
        else if (a == "--adb")
            adbPath = value();
        else if (a == "--no-register")
            registerWithAdb = false;
        else {
            Usage();
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }
    sigset_t quitSignals = QuitSignals();
    pthread_sigmask(SIG_BLOCK, &quitSignals, nullptr);
    if (adbMode) {
        adbDevice.agent = options;
        if (hostGiven)
            adbDevice.host = options.host;
        return RunAdbDevice(adbDevice, adbPath, registerWithAdb, portFile);
    }
    Agent agent(options);
    std::string error;
    if (!agent.Start(&error)) {
        std::fprintf(stderr, "quobin-agent: %s\n", error.c_str());
        return 1;
    }
    std::string warning = ExposureWarning(options.host);
    if (!warning.empty())
        std::fprintf(stderr, "quobin-agent: %s\n", warning.c_str());
    if (!portFile.empty()) {
        WriteFileAtomic(portFile, std::to_string(agent.CommandPort()) + " " +
                                      std::to_string(agent.EventPort()) + "\n");
    }
    if (options.logToStderr)
        std::fprintf(stderr, "quobin-agent: listening on %s, ports %d and %d\n",
                     options.host.c_str(), agent.CommandPort(), agent.EventPort());
    // Like a device's agent: announce and answer searches on every interface.
    SsdpContext* discovery = nullptr;
    SsdpConfig* discoveryConfig = nullptr;
    if (!discoverableName.empty()) {
        discoveryConfig = SsdpNewConfig();
        discoveryConfig->mode = 0;
        discoveryConfig->data = discoverableName;
        discovery = SsdpStart(discoveryConfig);
        if (!discovery)
            std::fprintf(stderr, "quobin-agent: device search answering could not start\n");
    }
    WaitForQuitSignal();
    if (discovery)
        SsdpStop(discovery);
    delete discoveryConfig;
    return 0;
}
