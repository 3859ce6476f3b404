#include "agent/core/adb_registration.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/app_paths.h"
#include "services/run_command.h"

namespace {
// The first "adb connect" may start adb's server, which takes a few seconds.
constexpr unsigned kConnectLimitMs = 20000;
// At the end the agent has little time left.
constexpr unsigned kDisconnectLimitMs = 1000;
constexpr auto kLook = std::chrono::milliseconds(500);
// After an attempt, the host's handshake may take a moment to arrive.
constexpr auto kRetryAfter = std::chrono::seconds(3);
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

bool AdbServerListening() {
    if (std::getenv("ADB_SERVER_SOCKET"))
        return true; // somewhere else: adb itself will say
    int port = 5037;
    if (const char* given = std::getenv("ANDROID_ADB_SERVER_PORT"))
        port = std::atoi(given);
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool listening = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return listening;
}

AdbRegistrationKeeper::AdbRegistrationKeeper(AdbRegistration& registration,
                                             std::function<int()> hostCount,
                                             std::function<void(const std::string&)> log)
    : m_registration(registration), m_hostCount(std::move(hostCount)), m_log(std::move(log)) {}

AdbRegistrationKeeper::~AdbRegistrationKeeper() {
    Stop();
}

void AdbRegistrationKeeper::Start() {
    m_thread = std::thread(&AdbRegistrationKeeper::Loop, this);
}

void AdbRegistrationKeeper::Stop() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_quit = true;
        m_changed.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
}

void AdbRegistrationKeeper::Loop() {
    auto lastTry = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> hold(m_lock);
    while (!m_changed.wait_for(hold, kLook, [this] { return m_quit; })) {
        if (std::chrono::steady_clock::now() - lastTry < kRetryAfter || m_hostCount() > 0)
            continue;
        hold.unlock();
        if (AdbServerListening()) {
            lastTry = std::chrono::steady_clock::now();
            std::string output;
            if (!m_registration.Register(&output) && m_log)
                m_log("adb did not connect to " + m_registration.Serial() + ": " + output);
        }
        hold.lock();
    }
}

std::string AdbBesideProgram() {
    std::string beside = GetExecutableFolder() + "adb/adb";
    return access(beside.c_str(), X_OK) == 0 ? beside : "adb";
}
