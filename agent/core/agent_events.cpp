#include "agent/core/agent_events.h"

#include <chrono>
#include <cstdio>
#include <sys/eventfd.h>
#include <unistd.h>
#include <zmq.hpp>
#include <zmq_addon.hpp>

#include "agent/core/bound_port.h"
#include "device/core/dev_client.h"
#include "device/core/frame.h"

namespace {
constexpr auto kGiveUpAfter = std::chrono::seconds(3);
// Right after a connection dropped, messages may still go into its dying pipe; for a while
// a much shorter silence counts as loss. Giving up on a live peer only loosens the window.
constexpr auto kAfterLossWindow = std::chrono::seconds(1);
constexpr auto kGiveUpAfterLoss = std::chrono::milliseconds(100);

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

EventSender::EventSender(zmq::context_t& context, const std::string& host, int port, AckHook onAck,
                         size_t window, size_t maxQueued)
    : context_(context), onAck_(std::move(onAck)), window_(window ? window : 1),
      maxQueued_(maxQueued) {
    try {
        socket_ = std::make_unique<zmq::socket_t>(context, zmq::socket_type::dealer);
        socket_->set(zmq::sockopt::linger, 0);
        socket_->bind(BindEndpoint(host, port));
        port_ = BoundPort(*socket_);
        bound_ = true;
        WatchPeerLoss();
    } catch (const zmq::error_t&) {
        socket_.reset();
        monitor_.reset();
        return;
    }
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    thread_ = std::thread(&EventSender::Loop, this);
}

void EventSender::Close() {
    quit_.store(true);
    Wake();
    std::lock_guard<std::mutex> hold(lock_);
    changed_.notify_all();
}

EventSender::~EventSender() {
    Close();
    if (thread_.joinable())
        thread_.join();
    monitor_.reset();
    socket_.reset();
    if (wakeFd_ >= 0)
        close(wakeFd_);
}

// Messages handed to a peer whose connection dropped are gone with it; the monitor says so
// at once instead of after the time-out.
void EventSender::WatchPeerLoss() {
    char address[64];
    std::snprintf(address, sizeof address, "inproc://agent-events-%p", static_cast<void*>(this));
    if (zmq_socket_monitor(static_cast<void*>(*socket_), address, ZMQ_EVENT_DISCONNECTED) != 0)
        return;
    monitor_ = std::make_unique<zmq::socket_t>(context_, zmq::socket_type::pair);
    monitor_->set(zmq::sockopt::linger, 0);
    monitor_->connect(address);
}

void EventSender::GiveUpInFlight() {
    std::lock_guard<std::mutex> hold(lock_);
    givenUp_.fetch_add(inFlight_);
    inFlight_ = 0;
    changed_.notify_all();
}

void EventSender::Wake() {
    if (wakeFd_ >= 0) {
        uint64_t one = 1;
        (void)!write(wakeFd_, &one, sizeof one);
    }
}

bool EventSender::Send(std::vector<uint8_t> message, const std::atomic<bool>* cancel) {
    if (!bound_ || quit_.load())
        return false;
    std::unique_lock<std::mutex> hold(lock_);
    while (queue_.size() >= maxQueued_) {
        if (quit_.load() || (cancel && cancel->load()))
            return false;
        changed_.wait_for(hold, std::chrono::milliseconds(20));
    }
    bool wasIdle = queue_.empty();
    queue_.push_back(std::move(message));
    hold.unlock();
    if (wasIdle)
        Wake();
    return true;
}

bool EventSender::WaitIdle(int timeoutMs) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                             [&] { return queue_.empty() && inFlight_ == 0; });
}

bool EventSender::SendQueued() {
    bool any = false;
    std::unique_lock<std::mutex> hold(lock_);
    while (!queue_.empty() && inFlight_ < window_) {
        const std::vector<uint8_t>& message = queue_.front();
        try {
            // The empty delimiter frame makes the message look like a request to the peer's
            // reply socket.
            if (!socket_->send(zmq::const_buffer(nullptr, 0),
                               zmq::send_flags::dontwait | zmq::send_flags::sndmore))
                break; // no peer yet
            socket_->send(zmq::buffer(message), zmq::send_flags::none);
        } catch (const zmq::error_t&) {
            break;
        }
        queue_.pop_front();
        ++inFlight_;
        sent_.fetch_add(1);
        any = true;
    }
    changed_.notify_all();
    return any;
}

void EventSender::ReceiveAcks() {
    for (;;) {
        zmq::message_t delimiter;
        try {
            if (!socket_->recv(delimiter, zmq::recv_flags::dontwait))
                return;
            std::vector<uint8_t> ack;
            while (delimiter.more()) {
                zmq::message_t part;
                if (!socket_->recv(part, zmq::recv_flags::none))
                    break;
                ack.assign(static_cast<const uint8_t*>(part.data()),
                           static_cast<const uint8_t*>(part.data()) + part.size());
                if (!part.more())
                    break;
            }
            if (onAck_)
                onAck_(ack);
        } catch (const zmq::error_t&) {
            return;
        }
        std::lock_guard<std::mutex> hold(lock_);
        if (inFlight_ > 0)
            --inFlight_;
        acked_.fetch_add(1);
        changed_.notify_all();
    }
}

void EventSender::Loop() {
    auto lastProgress = std::chrono::steady_clock::now();
    auto lostAt = lastProgress - kAfterLossWindow;
    while (!quit_.load()) {
        if (SendQueued())
            lastProgress = std::chrono::steady_clock::now();
        zmq::pollitem_t items[3] = {
            {static_cast<void*>(*socket_), 0, ZMQ_POLLIN, 0},
            {nullptr, wakeFd_, ZMQ_POLLIN, 0},
            {monitor_ ? static_cast<void*>(*monitor_) : nullptr, -1, ZMQ_POLLIN, 0}};
        bool waiting;
        {
            std::lock_guard<std::mutex> hold(lock_);
            waiting = inFlight_ > 0 || !queue_.empty();
        }
        try {
            zmq::poll(items, monitor_ ? 3 : 2, std::chrono::milliseconds(waiting ? 10 : 500));
        } catch (const zmq::error_t&) {
            return;
        }
        if (items[1].revents & ZMQ_POLLIN) {
            uint64_t count;
            (void)!read(wakeFd_, &count, sizeof count);
        }
        if (monitor_ && (items[2].revents & ZMQ_POLLIN)) {
            std::vector<zmq::message_t> event;
            try {
                (void)zmq::recv_multipart(*monitor_, std::back_inserter(event));
            } catch (const zmq::error_t&) {
            }
            GiveUpInFlight();
            lastProgress = lostAt = std::chrono::steady_clock::now();
        }
        uint64_t before = acked_.load();
        ReceiveAcks();
        if (acked_.load() != before)
            lastProgress = std::chrono::steady_clock::now();
        auto now = std::chrono::steady_clock::now();
        auto limit = now - lostAt < kAfterLossWindow ? kGiveUpAfterLoss : kGiveUpAfter;
        std::lock_guard<std::mutex> hold(lock_);
        if (inFlight_ > 0 && now - lastProgress > limit) {
            // The peer went away with messages unanswered; they are lost with it.
            givenUp_.fetch_add(inFlight_);
            inFlight_ = 0;
            changed_.notify_all();
        }
    }
}
