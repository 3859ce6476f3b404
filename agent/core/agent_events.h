#pragma once

// The agent's side of the event socket: device messages queued by the script and sent in order,
// each answered by one acknowledgement. Messages are pipelined up to a window, so a flood of log
// lines does not wait one round trip per line; a peer that stops answering is given up on after
// a while (at once when its connection drops) and the window opened again.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zmq {
class context_t;
class socket_t;
} // namespace zmq

class EventSender {
public:
    using AckHook = std::function<void(const std::vector<uint8_t>& ack)>;

    // Binds the socket; Bound() tells whether it worked and Port() which port it got.
    EventSender(zmq::context_t& context, const std::string& host, int port, AckHook onAck,
                size_t window = 256, size_t maxQueued = 8192);
    ~EventSender();
    EventSender(const EventSender&) = delete;
    EventSender& operator=(const EventSender&) = delete;

    bool Bound() const { return bound_; }
    int Port() const { return port_; }

    // Queues one message (kind byte and payload). Waits while the queue is full unless cancel is
    // set; false when the message was not queued.
    bool Send(std::vector<uint8_t> message, const std::atomic<bool>* cancel = nullptr);
    // Makes every waiting and later Send give up; the socket stays until destruction.
    void Close();
    // Waits until every queued message is acknowledged or given up; false on time-out.
    bool WaitIdle(int timeoutMs);

    uint64_t Sent() const { return sent_.load(); }
    uint64_t Acknowledged() const { return acked_.load(); }
    uint64_t GivenUp() const { return givenUp_.load(); }

private:
    void Loop();
    bool SendQueued();
    void ReceiveAcks();
    void Wake();
    void WatchPeerLoss();
    void GiveUpInFlight();

    zmq::context_t& context_;
    std::unique_ptr<zmq::socket_t> socket_;
    std::unique_ptr<zmq::socket_t> monitor_; // disconnect events of socket_
    AckHook onAck_;
    size_t window_;
    size_t maxQueued_;
    bool bound_ = false;
    int port_ = 0;
    int wakeFd_ = -1;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::vector<uint8_t>> queue_;
    size_t inFlight_ = 0;
    std::atomic<bool> quit_{false};
    std::atomic<uint64_t> sent_{0};
    std::atomic<uint64_t> acked_{0};
    std::atomic<uint64_t> givenUp_{0};
    std::thread thread_;
};

// Device messages as the agent builds them.
std::vector<uint8_t> BuildLogMessage(int line, const std::string& file, const std::string& text);
std::vector<uint8_t> BuildEndMessage();
