#pragma once

// The stand-in device as adb sees it: the daemon's side of adb's TCP transport on a port of its
// own, so that "adb connect HOST:PORT" lists it. Each host connection is served on its own thread,
// up to kMaxConnections at once. Connections that have not authenticated are few and short-lived:
// past kMaxPending the oldest of them (one that has not even sent its handshake, if any) is closed
// for a new one, and each is closed when it has not
// authenticated within kAdbAuthSeconds, so idle ones never keep the owner's adb out.

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "agent/core/adb_connection.h"

class AdbDevice {
public:
    explicit AdbDevice(AdbDeviceOptions options);
    ~AdbDevice();
    AdbDevice(const AdbDevice&) = delete;
    AdbDevice& operator=(const AdbDevice&) = delete;

    static constexpr size_t kMaxConnections = 24;
    static constexpr size_t kMaxPending = 8;

    // Listens and starts accepting; false with a reason.
    bool Start(std::string* error);
    int Port() const { return m_port; }
    // Connections whose host has sent its handshake and is still there (adb's server holds one
    // while it lists the device).
    int HostCount();
    // Closes the listener and every connection.
    void Stop();

private:
    struct Served {
        std::unique_ptr<AdbConnection> connection;
        std::thread thread;
        std::chrono::steady_clock::time_point since;
        bool closing = false; // closed for taking too long or for a newer one
    };
    void AcceptLoop();
    void ReapDone();        // m_lock held
    void ClosePending();    // m_lock held: those past their time
    void MakeRoomPending(); // m_lock held: the oldest goes when kMaxPending wait
    void Log(const std::string& line);

    AdbDeviceOptions m_options;
    int m_listenFd = -1;
    int m_port = 0;
    std::thread m_acceptThread;
    std::mutex m_lock;
    bool m_stopping = false;
    std::vector<Served> m_served;
    uint64_t m_accepted = 0;
};
