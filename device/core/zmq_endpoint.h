#pragma once

// One ZeroMQ endpoint with its own context: a request socket (one exchange at a time) or a reply
// socket served by its own thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace zmq {
class context_t;
class socket_t;
} // namespace zmq

class DevClient;

class CZMQGet {
public:
    enum { kReplyMode = 0, kRequestMode = 1 };

    CZMQGet(int port, int mode, const char* host);
    virtual ~CZMQGet();
    CZMQGet(const CZMQGet&) = delete;
    CZMQGet& operator=(const CZMQGet&) = delete;

    // Why the last Request returned null.
    enum class Failure {
        kNone,
        kNotSent,    // the request could not be sent (or the socket was shut down)
        kTimeout,    // no reply within the receive time-out
        kShortReply, // a reply shorter than kMinReplySize
        kLinkBroken, // the connection broke while the reply was awaited; the socket breaks it
                     // itself on a reply over kMaxDeviceMessageSize
    };

    // Request mode: sends the bytes and returns the reply (length word turned into host order),
    // or null on a failure (lastFailure says which).
    std::unique_ptr<uint8_t[]> Request(int length, const uint8_t* request, int* replyLength);
    Failure lastFailure = Failure::kNone;

    // Any thread: how long the connection has been down, zero while it is up. It is down from a
    // disconnection until the next completed handshake: a peer that accepts the connection and
    // closes it again, or holds it without a word, keeps it down. That is what adb's forward
    // does once its device has gone (when it is not removed at once), so the one rule serves the
    // direct road and the adb road alike, with nothing asked of the device or of adb. Reads what
    // the socket reported meanwhile unless an exchange is under way, which reads it itself.
    std::chrono::milliseconds LinkDownFor();

    // Makes every blocking call on the socket fail at once; safe from any thread, any time.
    void ShutDown();
    bool IsShutDown() const { return m_shutDown.load(); }
    const std::atomic<bool>& ShutDownFlag() const { return m_shutDown; }

    // Called on the serving thread for each message; returns heap reply data (new[]) or null.
    virtual uint8_t* OnMessage(const char* peer, const uint8_t* message, int length,
                               int* replyLength);

    bool ok = false;
    int mode;
    int port;
    std::string host;
    std::string endpoint;

protected:
    // Derived endpoints start serving once they are complete, and stop it before they go.
    void StartServing();
    void StopServing();

private:
    void ServeLoop();
    // Reads the monitor's pending events into the link state; true when one was a disconnection.
    // Called under m_lock.
    bool ReadLinkEvents();

    std::unique_ptr<zmq::context_t> m_context;
    std::unique_ptr<zmq::socket_t> m_socket;
    std::unique_ptr<zmq::socket_t> m_monitor; // the socket's disconnections and handshakes
    std::mutex m_lock;                        // one exchange; the monitor's reader
    std::atomic<int64_t> m_downSinceMs{0};    // steady clock of the disconnection; 0 while up
    std::atomic<bool> m_shutDown{false};
    std::thread m_thread; // the serving thread, joined by StopServing
};

// The event endpoint: hands each device message to its owner.
class CZMQCallBack : public CZMQGet {
public:
    CZMQCallBack(int port, const char* host, DevClient* owner);
    ~CZMQCallBack() override;
    uint8_t* OnMessage(const char* peer, const uint8_t* message, int length,
                       int* replyLength) override;

    DevClient* owner;
};
