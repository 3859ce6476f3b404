#include "agent/core/agent_events.h"

#include <chrono>
#include <cstdio>
#include <sys/eventfd.h>
#include <unistd.h>
#include <zmq.hpp>
#include <zmq_addon.hpp>

#include "agent/core/bound_port.h"
#include "protocol/dev_command.h"
#include "protocol/frame.h"

namespace {
constexpr auto kGiveUpAfter = std::chrono::seconds(3);
// Right after a connection dropped, messages may still go into its dying pipe; for a while
// a much shorter silence counts as loss. Giving up on a live peer only loosens the window.
constexpr auto kAfterLossWindow = std::chrono::seconds(1);
constexpr auto kGiveUpAfterLoss = std::chrono::milliseconds(100);
// Forced messages may go this far past the bound on messages.
constexpr size_t kForcedRoom = 1024;

} // namespace

std::vector<uint8_t> BuildLogMessage(int line, const std::string& file, const std::string& text) {
    RequestBuilder b(DEV_MSG_LOG, 17 + file.size() + text.size());
    b.StartPayload();
    b.AddInt(line);
    b.AddText(file);
    b.AddText(text);
    return std::move(b.bytes());
}

std::vector<uint8_t> BuildEndMessage() {
    RequestBuilder b(DEV_MSG_SCRIPT_END);
    b.StartPayload();
    return std::move(b.bytes());
}

EventSender::EventSender(zmq::context_t& context, const std::string& endpoint, AckHook onAck,
                         size_t window, size_t maxQueued, size_t maxQueuedBytes)
    : m_context(context), m_onAck(std::move(onAck)), m_window(window ? window : 1),
      m_maxQueued(maxQueued), m_maxQueuedBytes(maxQueuedBytes) {
    try {
        m_socket = std::make_unique<zmq::socket_t>(context, zmq::socket_type::dealer);
        m_socket->set(zmq::sockopt::linger, 0);
        m_socket->set(zmq::sockopt::maxmsgsize, int64_t(4096)); // acknowledgements only
        m_socket->bind(endpoint);
        m_port = BoundPort(*m_socket);
        m_bound = true;
        WatchPeerLoss();
    } catch (const zmq::error_t&) {
        m_socket.reset();
        m_monitor.reset();
        return;
    }
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_thread = std::thread(&EventSender::Loop, this);
}

void EventSender::Close() {
    m_quit.store(true);
    Wake();
    std::lock_guard<std::mutex> hold(m_lock);
    m_changed.notify_all();
}

EventSender::~EventSender() {
    Close();
    if (m_thread.joinable())
        m_thread.join();
    m_monitor.reset();
    m_socket.reset();
    if (m_wakeFd >= 0)
        close(m_wakeFd);
}

// Messages handed to a peer whose connection dropped are gone with it; the monitor says so
// at once instead of after the time-out.
void EventSender::WatchPeerLoss() {
    char address[64];
    std::snprintf(address, sizeof address, "inproc://agent-events-%p", static_cast<void*>(this));
    if (zmq_socket_monitor(static_cast<void*>(*m_socket), address, ZMQ_EVENT_DISCONNECTED) != 0)
        return;
    m_monitor = std::make_unique<zmq::socket_t>(m_context, zmq::socket_type::pair);
    m_monitor->set(zmq::sockopt::linger, 0);
    m_monitor->connect(address);
}

void EventSender::GiveUpInFlight() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_givenUp.fetch_add(m_inFlight);
    m_inFlight = 0;
    m_changed.notify_all();
}

void EventSender::Wake() {
    if (m_wakeFd >= 0) {
        uint64_t one = 1;
        (void)!write(m_wakeFd, &one, sizeof one);
    }
}

void EventSender::Enqueue(std::vector<uint8_t> message, std::unique_lock<std::mutex>& hold) {
    bool wasIdle = m_queue.empty();
    m_queuedBytes += message.size();
    m_queue.push_back(std::move(message));
    hold.unlock();
    if (wasIdle)
        Wake();
}

bool EventSender::Full() const {
    return m_queue.size() >= m_maxQueued || m_queuedBytes >= m_maxQueuedBytes;
}

bool EventSender::Send(std::vector<uint8_t> message, const std::atomic<bool>* cancel) {
    return Offer(std::move(message), -1, cancel);
}

bool EventSender::Offer(std::vector<uint8_t> message, int waitMs, const std::atomic<bool>* cancel) {
    if (!m_bound || m_quit.load())
        return false;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    std::unique_lock<std::mutex> hold(m_lock);
    while (Full()) {
        if (m_quit.load() || (cancel && cancel->load()))
            return false;
        if (waitMs >= 0 && std::chrono::steady_clock::now() >= until)
            return false;
        m_changed.wait_for(hold, std::chrono::milliseconds(20));
    }
    Enqueue(std::move(message), hold);
    return true;
}

bool EventSender::Force(std::vector<uint8_t> message) {
    if (!m_bound || m_quit.load())
        return false;
    std::unique_lock<std::mutex> hold(m_lock);
    if (m_queue.size() >= m_maxQueued + kForcedRoom)
        return false; // runs end faster than anyone takes their messages
    Enqueue(std::move(message), hold);
    return true;
}

bool EventSender::WaitIdle(int timeoutMs) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_queue.empty() && m_inFlight == 0; });
}

bool EventSender::SendQueued() {
    bool any = false;
    std::unique_lock<std::mutex> hold(m_lock);
    while (!m_queue.empty() && m_inFlight < m_window) {
        const std::vector<uint8_t>& message = m_queue.front();
        try {
            // The empty delimiter frame makes the message look like a request to the peer's
            // reply socket.
            if (!m_socket->send(zmq::const_buffer(nullptr, 0),
                                zmq::send_flags::dontwait | zmq::send_flags::sndmore))
                break; // no peer yet
            m_socket->send(zmq::buffer(message), zmq::send_flags::none);
        } catch (const zmq::error_t&) {
            break;
        }
        m_queuedBytes -= message.size();
        m_queue.pop_front();
        ++m_inFlight;
        m_sent.fetch_add(1);
        any = true;
    }
    m_changed.notify_all();
    return any;
}

void EventSender::ReceiveAcks() {
    for (;;) {
        zmq::message_t delimiter;
        try {
            if (!m_socket->recv(delimiter, zmq::recv_flags::dontwait))
                return;
            std::vector<uint8_t> ack;
            while (delimiter.more()) {
                zmq::message_t part;
                if (!m_socket->recv(part, zmq::recv_flags::none))
                    break;
                ack.assign(static_cast<const uint8_t*>(part.data()),
                           static_cast<const uint8_t*>(part.data()) + part.size());
                if (!part.more())
                    break;
            }
            if (m_onAck)
                m_onAck(ack);
        } catch (const zmq::error_t&) {
            return;
        }
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_inFlight > 0)
            --m_inFlight;
        m_acked.fetch_add(1);
        m_changed.notify_all();
    }
}

void EventSender::Loop() {
    auto lastProgress = std::chrono::steady_clock::now();
    auto lostAt = lastProgress - kAfterLossWindow;
    while (!m_quit.load()) {
        if (SendQueued())
            lastProgress = std::chrono::steady_clock::now();
        zmq::pollitem_t items[3] = {
            {static_cast<void*>(*m_socket), 0, ZMQ_POLLIN, 0},
            {nullptr, m_wakeFd, ZMQ_POLLIN, 0},
            {m_monitor ? static_cast<void*>(*m_monitor) : nullptr, -1, ZMQ_POLLIN, 0}};
        bool waiting;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            waiting = m_inFlight > 0 || !m_queue.empty();
        }
        try {
            zmq::poll(items, m_monitor ? 3 : 2, std::chrono::milliseconds(waiting ? 10 : 500));
        } catch (const zmq::error_t&) {
            return;
        }
        if (items[1].revents & ZMQ_POLLIN) {
            uint64_t count;
            (void)!read(m_wakeFd, &count, sizeof count);
        }
        if (m_monitor && (items[2].revents & ZMQ_POLLIN)) {
            std::vector<zmq::message_t> event;
            try {
                (void)zmq::recv_multipart(*m_monitor, std::back_inserter(event));
            } catch (const zmq::error_t&) {
            }
            GiveUpInFlight();
            lastProgress = lostAt = std::chrono::steady_clock::now();
        }
        uint64_t before = m_acked.load();
        ReceiveAcks();
        if (m_acked.load() != before)
            lastProgress = std::chrono::steady_clock::now();
        auto now = std::chrono::steady_clock::now();
        auto limit = now - lostAt < kAfterLossWindow ? kGiveUpAfterLoss : kGiveUpAfter;
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_inFlight > 0 && now - lastProgress > limit) {
            // The peer went away with messages unanswered; they are lost with it.
            m_givenUp.fetch_add(m_inFlight);
            m_inFlight = 0;
            m_changed.notify_all();
        }
    }
}
