#include "agent/core/adb_device.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

AdbDevice::AdbDevice(AdbDeviceOptions options) : m_options(std::move(options)) {}

AdbDevice::~AdbDevice() {
    Stop();
}

bool AdbDevice::Start(std::string* error) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(m_options.port));
    std::string host = m_options.host == "*" ? "0.0.0.0" : m_options.host;
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        *error = "adb device: not an IPv4 address: " + m_options.host;
        return false;
    }
    m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (m_listenFd < 0 || bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) ||
        listen(m_listenFd, 64)) {
        *error = "adb device: cannot listen on " + m_options.host + ":" +
                 std::to_string(m_options.port) + ": " + std::strerror(errno);
        if (m_listenFd >= 0)
            close(m_listenFd);
        m_listenFd = -1;
        return false;
    }
    socklen_t size = sizeof address;
    getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
    m_acceptThread = std::thread(&AdbDevice::AcceptLoop, this);
    return true;
}

void AdbDevice::Stop() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stopping || m_listenFd < 0)
            return;
        m_stopping = true;
        // Wakes accept; the connections end as their sockets shut.
        shutdown(m_listenFd, SHUT_RDWR);
        for (Served& s : m_served)
            s.connection->Close();
    }
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    for (Served& s : m_served) {
        if (s.thread.joinable())
            s.thread.join();
    }
    m_served.clear();
    close(m_listenFd);
    m_listenFd = -1;
}

int AdbDevice::HostCount() {
    std::lock_guard<std::mutex> guard(m_lock);
    int count = 0;
    for (const Served& s : m_served)
        count += s.connection->Connected();
    return count;
}

void AdbDevice::ReapDone() {
    for (auto it = m_served.begin(); it != m_served.end();) {
        if (it->connection->Done()) {
            it->thread.join();
            it = m_served.erase(it);
        } else {
            ++it;
        }
    }
}

void AdbDevice::Log(const std::string& line) {
    if (m_options.log)
        m_options.log(line);
}

void AdbDevice::ClosePending() {
    auto limit =
        std::chrono::steady_clock::now() - std::chrono::milliseconds(m_options.authTimeoutMs);
    for (Served& s : m_served) {
        if (!s.closing && !s.connection->Connected() && !s.connection->Done() && s.since < limit) {
            // Said before it closes: whoever sees the close finds the line.
            if (!s.connection->Refused())
                Log("adb: no authentication in time, connection closed");
            s.closing = true;
            s.connection->Close();
        }
    }
}

void AdbDevice::MakeRoomPending() {
    // Those that have said nothing go first: a host in the middle of its handshake stays.
    Served* oldest = nullptr;
    size_t pending = 0;
    for (Served& s : m_served) {
        if (s.closing || s.connection->Connected() || s.connection->Done())
            continue;
        ++pending;
        bool silent = !s.connection->Greeted();
        bool oldestSilent = oldest && !oldest->connection->Greeted();
        if (!oldest || (silent && !oldestSilent) ||
            (silent == oldestSilent && s.since < oldest->since))
            oldest = &s;
    }
    if (pending >= kMaxPending && oldest) {
        Log("adb: too many connections waiting to authenticate, the oldest closed");
        oldest->closing = true;
        oldest->connection->Close();
    }
}

void AdbDevice::AcceptLoop() {
    for (;;) {
        pollfd listening{m_listenFd, POLLIN, 0};
        int ready = poll(&listening, 1, std::min(500, m_options.authTimeoutMs / 4 + 1));
        int fd = ready > 0 ? accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC) : -1;
        int acceptError = errno;
        std::unique_lock<std::mutex> guard(m_lock);
        if (m_stopping) {
            if (fd >= 0)
                close(fd);
            return;
        }
        ReapDone();
        ClosePending();
        if (fd < 0) {
            guard.unlock();
            // Out of descriptors, say: let a connection end before trying again.
            if (ready > 0 && acceptError != EINTR && acceptError != ECONNABORTED &&
                acceptError != EAGAIN)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        if (m_served.size() >= kMaxConnections) {
            guard.unlock();
            Log("adb: too many connections, one refused");
            close(fd);
            continue;
        }
        MakeRoomPending();
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Served s;
        s.connection = std::make_unique<AdbConnection>(fd, m_options, ++m_accepted);
        s.since = std::chrono::steady_clock::now();
        AdbConnection* connection = s.connection.get();
        s.thread = std::thread([connection] { connection->Serve(); });
        m_served.push_back(std::move(s));
    }
}
