// quobin-agent: the stand-in device agent. Serves the command channel until interrupted.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include "agent/core/agent.h"
#include "agent/core/bound_port.h"
#include "device/core/discovery.h"

namespace {
volatile std::sig_atomic_t g_quit = 0;

void OnSignal(int) {
    g_quit = 1;
}

void Usage() {
    std::fprintf(stderr, "usage: quobin-agent [--host ADDR] [--cmd-port N] [--event-port N]\n"
                         "  [--screenshot FILE] [--work-dir DIR] [--log FILE] [--quiet]\n"
                         "  [--port-file FILE] [--delay-ms N] [--silent] [--short-reply]\n"
                         "  [--malformed-reply] [--only-command N] [--check-answer N]\n"
                         "  [--ocr-answer TEXT] [--find-answer TEXT] [--discoverable NAME]\n"
                         "Ports 0 pick free ones; --port-file receives \"CMD EVENT\".\n"
                         "--discoverable answers the IDE's device search on the local network\n"
                         "under NAME (use it with --host \"*\").\n");
}
} // namespace

int main(int argc, char** argv) {
    AgentOptions options;
    options.logToStderr = true;
    std::string portFile;
    std::string discoverableName;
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
            options.cmdPort = std::atoi(value());
        else if (a == "--event-port")
            options.eventPort = std::atoi(value());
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
        else {
            Usage();
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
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
    while (!g_quit)
        pause();
    if (discovery)
        SsdpStop(discovery);
    delete discoveryConfig;
    return 0;
}
