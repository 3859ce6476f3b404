// quobin-agent: the stand-in device agent. Serves the command channel until interrupted.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pthread.h>
#include <string>
#include <unistd.h>

#include "agent/core/adb_registration.h"
#include "agent/core/agent.h"
#include "agent/core/bound_port.h"
#include "agent/core/standin_device.h"
#include "device/core/discovery.h"

namespace {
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

void WaitForQuitSignal() {
    sigset_t signals = QuitSignals();
    int signal = 0;
    while (sigwait(&signals, &signal) != 0) {
    }
}

void Usage() {
    std::fprintf(stderr, "usage: quobin-agent [--host ADDR] [--cmd-port N] [--event-port N]\n"
                         "  [--screenshot FILE] [--work-dir DIR] [--log FILE] [--quiet]\n"
                         "  [--port-file FILE] [--delay-ms N] [--silent] [--short-reply]\n"
                         "  [--malformed-reply] [--only-command N] [--check-answer N]\n"
                         "  [--ocr-answer TEXT] [--find-answer TEXT] [--discoverable NAME]\n"
                         "Ports 0 pick free ones; --port-file receives \"CMD EVENT\".\n"
                         "--discoverable answers the IDE's device search on the local network\n"
                         "under NAME (use it with --host \"*\").\n"
                         "--adb-device [--adb-port N] [--board NAME] [--adb PATH] [--no-register]\n"
                         "  serves as a device for adb on 127.0.0.1:N (0 or none: a free port)\n"
                         "  and asks adb (default: adb/adb beside this program) to connect to it\n"
                         "  until the agent ends; \"am start\" starts the command channel on\n"
                         "  ports of its own; --port-file then receives the adb port.\n");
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
    AdbRegistration registration(adbPath.empty() ? AdbBesideProgram() : adbPath, device.Serial());
    if (registerWithAdb) {
        std::string output;
        // Said even when quiet: without it the IDE's device search cannot list the device.
        if (!registration.Register(&output)) {
            std::string line = "adb did not connect to " + device.Serial() + ": " + output;
            std::fprintf(stderr, "quobin-agent: %s\n", line.c_str());
            AppendLine(logPath, line);
        }
    }
    if (!portFile.empty())
        std::ofstream(portFile) << device.AdbPort() << '\n';
    if (verbose)
        std::fprintf(stderr, "quobin-agent: adb device %s (board %s)\n", device.Serial().c_str(),
                     options.board.c_str());
    WaitForQuitSignal();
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
    bool adbMode = false, registerWithAdb = true, cmdPortGiven = false, eventPortGiven = false;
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
            options.host = value();
        else if (a == "--cmd-port")
            options.cmdPort = std::atoi(value()), cmdPortGiven = true;
        else if (a == "--event-port")
            options.eventPort = std::atoi(value()), eventPortGiven = true;
        else if (a == "--screenshot")
            options.screenshotPath = value();
        else if (a == "--work-dir")
            options.workDir = value();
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
        else if (a == "--ocr-answer")
            options.behaviour.ocrAnswer = value();
        else if (a == "--find-answer")
            options.behaviour.findAnswer = value();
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
        // adb's forwards hold this machine's 10081 and 10082.
        options.cmdPort = cmdPortGiven ? options.cmdPort : 0;
        options.eventPort = eventPortGiven ? options.eventPort : 0;
        adbDevice.agent = options;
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
        std::ofstream(portFile) << agent.CommandPort() << ' ' << agent.EventPort() << '\n';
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
