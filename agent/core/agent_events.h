#pragma once

// The agent's side of the event socket: device messages queued by the script and sent in order,
// each answered by one acknowledgement. Messages are pipelined up to a window, so a flood of log
// lines does not wait one round trip per line; a peer that stops answering is given up on after
// a while (at once when its connection drops) and the window opened again. The queue is bounded
// in messages and bytes.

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
    // endpoint: where to bind ("tcp://HOST:PORT", "ipc://PATH").
    EventSender(zmq::context_t& context, const std::string& endpoint, AckHook onAck,
                size_t window = 256, size_t maxQueued = 8192, size_t maxQueuedBytes = 32u << 20);
    ~EventSender();
    EventSender(const EventSender&) = delete;
    EventSender& operator=(const EventSender&) = delete;

    bool Bound() const { return m_bound; }
    int Port() const { return m_port; }

    // Queues one message (kind byte and payload). Waits while the queue is full unless cancel is
    // set; false when the message was not queued.
    bool Send(std::vector<uint8_t> message, const std::atomic<bool>* cancel = nullptr);
    // Queues one message when there is room within waitMs (less once cancel is set); false
    // when it was not queued.
    bool Offer(std::vector<uint8_t> message, int waitMs, const std::atomic<bool>* cancel);
    // Queues one message past the bound (up to a hard limit beyond it): for the few messages
    // that end a run.
    bool Force(std::vector<uint8_t> message);
    // Makes every waiting and later Send give up; the socket stays until destruction.
    void Close();
    // Waits until every queued message is acknowledged or given up; false on time-out.
    bool WaitIdle(int timeoutMs);

    uint64_t Sent() const { return m_sent.load(); }
    uint64_t Acknowledged() const { return m_acked.load(); }
    uint64_t GivenUp() const { return m_givenUp.load(); }

private:
    void Loop();
    bool SendQueued();
    void ReceiveAcks();
    void Wake();
    void WatchPeerLoss();
    void GiveUpInFlight();
    bool Full() const; // m_lock held
    // Queues the message and lets go of m_lock.
    void Enqueue(std::vector<uint8_t> message, std::unique_lock<std::mutex>& hold);

    zmq::context_t& m_context;
    std::unique_ptr<zmq::socket_t> m_socket;
    std::unique_ptr<zmq::socket_t> m_monitor; // disconnect events of m_socket
    AckHook m_onAck;
    size_t m_window;
    size_t m_maxQueued;
    size_t m_maxQueuedBytes;
    size_t m_queuedBytes = 0;
    bool m_bound = false;
    int m_port = 0;
    int m_wakeFd = -1;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::vector<uint8_t>> m_queue;
    size_t m_inFlight = 0;
    std::atomic<bool> m_quit{false};
    std::atomic<uint64_t> m_sent{0};
    std::atomic<uint64_t> m_acked{0};
    std::atomic<uint64_t> m_givenUp{0};
    std::thread m_thread;
};

// Device messages as the agent builds them.
std::vector<uint8_t> BuildLogMessage(int line, const std::string& file, const std::string& text);
std::vector<uint8_t> BuildEndMessage();
