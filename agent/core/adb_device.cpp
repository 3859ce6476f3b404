#include "agent/core/adb_device.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

AdbDevice::AdbDevice(AdbDeviceOptions options) : options_(std::move(options)) {}

AdbDevice::~AdbDevice() {
    Stop();
}

bool AdbDevice::Start(std::string* error) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(options_.port));
    if (inet_pton(AF_INET, options_.host.c_str(), &address.sin_addr) != 1) {
        *error = "adb device: not an IPv4 address: " + options_.host;
        return false;
    }
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) ||
        listen(listenFd_, 8)) {
        *error = "adb device: cannot listen on " + options_.host + ":" +
                 std::to_string(options_.port) + ": " + std::strerror(errno);
        if (listenFd_ >= 0)
            close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    socklen_t size = sizeof address;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    acceptThread_ = std::thread(&AdbDevice::AcceptLoop, this);
    return true;
}

void AdbDevice::Stop() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (stopping_ || listenFd_ < 0)
            return;
        stopping_ = true;
        // Wakes accept; the connections end as their sockets shut.
        shutdown(listenFd_, SHUT_RDWR);
        for (Served& s : served_)
            s.connection->Close();
    }
    if (acceptThread_.joinable())
        acceptThread_.join();
    for (Served& s : served_) {
        if (s.thread.joinable())
            s.thread.join();
    }
    served_.clear();
    close(listenFd_);
    listenFd_ = -1;
}

void AdbDevice::ReapDone() {
    for (auto it = served_.begin(); it != served_.end();) {
        if (it->connection->Done()) {
            it->thread.join();
            it = served_.erase(it);
        } else {
            ++it;
        }
    }
}

void AdbDevice::AcceptLoop() {
    for (;;) {
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        std::unique_lock<std::mutex> guard(lock_);
        if (stopping_) {
            if (fd >= 0)
                close(fd);
            return;
        }
        if (fd < 0) {
            guard.unlock();
            // Out of descriptors, say: let a connection end before trying again.
            if (errno != EINTR && errno != ECONNABORTED)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        ReapDone();
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Served s;
        s.connection = std::make_unique<AdbConnection>(fd, options_);
        AdbConnection* connection = s.connection.get();
        s.thread = std::thread([connection] { connection->Serve(); });
        served_.push_back(std::move(s));
    }
}
