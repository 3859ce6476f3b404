#pragma once

// A scripted device on loopback for the client's tests: answers each command with what the test's
// handler returns (nothing = no reply) and sends device messages on the event socket.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <zmq.hpp>

using Bytes = std::vector<uint8_t>;

class FakeDevice {
public:
    using Handler = std::function<std::optional<Bytes>(const Bytes& request)>;

    // Ports 0: any free ones.
    explicit FakeDevice(Handler handler, int cmdPort = 0, int eventPort = 0);
    ~FakeDevice();

    int CommandPort() const { return m_cmdPort; }
    int EventPort() const { return m_eventPort; }
    std::vector<Bytes> Requests() const;
    void SetHandler(Handler handler);

    // Sends one device message and returns the acknowledgement (nullopt on time-out).
    std::optional<Bytes> SendEvent(const Bytes& message, int timeoutMs = 5000);
    // Closes one socket, as a device whose end of that connection went away; the other stays.
    void CloseCommandSocket();
    void CloseEventSocket();

private:
    void Serve();

    zmq::context_t m_context{1};
    zmq::socket_t m_commands;
    zmq::socket_t m_events;
    int m_cmdPort = 0;
    int m_eventPort = 0;
    mutable std::mutex m_lock;
    Handler m_handler;
    std::vector<Bytes> m_requests;
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};

// Replies as a device builds them.
Bytes IntReply(int32_t value);
Bytes TextReply(const std::string& text);
Bytes EmptyReply(); // the magic only
// A log message (kind 5) as a device sends it.
Bytes LogMessage(int line, const std::string& file, const std::string& text);
Bytes FromString(const std::string& s);
