#include "agent/core/adb_registration.h"

#include <unistd.h>

#include "base/app_paths.h"
#include "services/run_command.h"

namespace {
// The first "adb connect" may start adb's server, which takes a few seconds.
constexpr unsigned kConnectLimitMs = 20000;
constexpr unsigned kDisconnectLimitMs = 5000;
} // namespace

bool AdbRegistration::Register(std::string* output) {
    CommandOptions options;
    options.timeLimitMs = kConnectLimitMs;
    CommandResult result = RunCommand(m_adbPath, {"connect", m_serial}, options);
    *output = result.output;
    // adb prints "connected to S" or "already connected to S"; failures say "failed" or
    // "unable" and may still exit 0.
    m_registered = result.outcome == RunOutcome::Exited &&
                   result.output.find("connected to " + m_serial) != std::string::npos &&
                   result.output.find("failed") == std::string::npos &&
                   result.output.find("unable") == std::string::npos;
    return m_registered;
}

void AdbRegistration::Unregister() {
    if (!m_registered)
        return;
    m_registered = false;
    CommandOptions options;
    options.timeLimitMs = kDisconnectLimitMs;
    RunCommand(m_adbPath, {"disconnect", m_serial}, options);
}

std::string AdbBesideProgram() {
    std::string beside = GetExecutableFolder() + "adb/adb";
    return access(beside.c_str(), X_OK) == 0 ? beside : "adb";
}
