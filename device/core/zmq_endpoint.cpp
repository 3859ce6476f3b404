#include "device/core/zmq_endpoint.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <zmq.hpp>

#include "device/core/dev_client.h"
#include "protocol/frame.h"

namespace {
constexpr int kSendTimeoutMs = 15000;
constexpr int kReceiveTimeoutMs = 10000;
constexpr int kRequestLingerMs = 1;
// One per context, and every endpoint has a context of its own.
constexpr char kMonitorEndpoint[] = "inproc://link-monitor";
constexpr int kLinkEvents = ZMQ_EVENT_DISCONNECTED | ZMQ_EVENT_HANDSHAKE_SUCCEEDED;

int64_t NowMs() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Never 0, which stands for a link that is up.
    return std::max<int64_t>(1, std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
} // namespace

CZMQGet::CZMQGet(int port, int mode, const char* host)
    : mode(mode), port(port), host(host ? host : "") {
    char text[300];
    std::snprintf(text, sizeof text, "tcp://%s:%d", this->host.c_str(), port);
    endpoint = text;
    try {
        m_context = std::make_unique<zmq::context_t>();
        m_context->set(zmq::ctxopt::io_threads, 1);
        m_context->set(zmq::ctxopt::max_sockets, 1023);
        m_socket = std::make_unique<zmq::socket_t>(
            *m_context, mode == kRequestMode ? zmq::socket_type::req : zmq::socket_type::rep);
        // A device claiming a larger message is cut off before anything of it is stored.
        m_socket->set(zmq::sockopt::maxmsgsize, int64_t(kMaxDeviceMessageSize));
        // The connection's state, for the link's watch and, in request mode, to end the wait
        // for a reply at once when the connection breaks (a reply over the limit among the
        // reasons): the request socket would otherwise wait out its time-out.
        if (zmq_socket_monitor(m_socket->handle(), kMonitorEndpoint, kLinkEvents) != 0)
            throw zmq::error_t();
        m_monitor = std::make_unique<zmq::socket_t>(*m_context, zmq::socket_type::pair);
        m_monitor->set(zmq::sockopt::linger, 0);
        m_monitor->connect(kMonitorEndpoint);
        if (mode == kRequestMode) {
            m_socket->set(zmq::sockopt::sndtimeo, kSendTimeoutMs);
            m_socket->set(zmq::sockopt::linger, kRequestLingerMs);
        } else {
            // An acknowledgement still queued for a vanished device must not hold up the close.
            m_socket->set(zmq::sockopt::linger, 0);
            // A reply socket drops a reply that finds its queue full, and a device that keeps
            // many messages in flight then waits for an acknowledgement that never comes. The
            // queue holds at most what the device has in flight.
            m_socket->set(zmq::sockopt::sndhwm, 0);
        }
        m_socket->connect(endpoint);
    } catch (const zmq::error_t&) {
        m_monitor.reset();
        m_socket.reset();
        m_context.reset();
        return;
    }
    if (mode == kRequestMode)
        ok = true;
}

void CZMQGet::StartServing() {
    if (mode != kReplyMode || !m_socket)
        return;
    try {
        m_thread = std::thread(&CZMQGet::ServeLoop, this);
        ok = true;
    } catch (const std::system_error&) {
    }
}

CZMQGet::~CZMQGet() {
    StopServing();
    m_monitor.reset();
    m_socket.reset();
    m_context.reset();
}

void CZMQGet::StopServing() {
    ShutDown();
    if (m_thread.joinable())
        m_thread.join();
}

void CZMQGet::ShutDown() {
    if (m_shutDown.exchange(true))
        return;
    if (m_context)
        m_context->shutdown();
}

bool CZMQGet::ReadLinkEvents() {
    bool disconnected = false;
    zmq::message_t event, address;
    while (m_monitor->recv(event, zmq::recv_flags::dontwait)) {
        if (event.more())
            (void)m_monitor->recv(address, zmq::recv_flags::dontwait);
        uint16_t kind = 0;
        if (event.size() >= sizeof kind)
            std::memcpy(&kind, event.data(), sizeof kind);
        if (kind == ZMQ_EVENT_DISCONNECTED) {
            disconnected = true;
            int64_t up = 0; // a link down already stays down since its first disconnection
            m_downSinceMs.compare_exchange_strong(up, NowMs());
        } else if (kind == ZMQ_EVENT_HANDSHAKE_SUCCEEDED) {
            m_downSinceMs.store(0);
        }
    }
    return disconnected;
}

std::chrono::milliseconds CZMQGet::LinkDownFor() {
    {
        std::unique_lock<std::mutex> hold(m_lock, std::try_to_lock);
        if (hold.owns_lock() && m_monitor && !m_shutDown.load()) {
            try {
                ReadLinkEvents();
            } catch (const zmq::error_t&) {
            }
        }
    }
    int64_t since = m_downSinceMs.load();
    return std::chrono::milliseconds(since ? NowMs() - since : 0);
}

std::unique_ptr<uint8_t[]> CZMQGet::Request(int length, const uint8_t* request, int* replyLength) {
    if (replyLength)
        *replyLength = 0;
    lastFailure = Failure::kNotSent;
    if (mode != kRequestMode || !m_socket || !request || length <= 0)
        return nullptr;
    std::lock_guard<std::mutex> hold(m_lock);
    try {
        ReadLinkEvents(); // what happened before this exchange is the link watch's concern
        zmq::message_t message(request, size_t(length));
        if (!m_socket->send(message, zmq::send_flags::none))
            return nullptr;
        auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kReceiveTimeoutMs);
        zmq::message_t reply;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                lastFailure = Failure::kTimeout;
                return nullptr;
            }
            zmq::pollitem_t items[] = {{m_socket->handle(), 0, ZMQ_POLLIN, 0},
                                       {m_monitor->handle(), 0, ZMQ_POLLIN, 0}};
            zmq::poll(items, 2, left);
            if ((items[0].revents & ZMQ_POLLIN) && m_socket->recv(reply, zmq::recv_flags::dontwait))
                break;
            if ((items[1].revents & ZMQ_POLLIN) && ReadLinkEvents()) {
                lastFailure = Failure::kLinkBroken;
                return nullptr;
            }
        }
        if (reply.size() < size_t(kMinReplySize) || reply.size() > size_t(kMaxDeviceMessageSize)) {
            lastFailure = Failure::kShortReply;
            return nullptr;
        }
        std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[reply.size()]);
        if (!copy)
            return nullptr;
        std::memcpy(copy.get(), reply.data(), reply.size());
        uint32_t hostOrder = GetBe32(copy.get() + 4);
        std::memcpy(copy.get() + 4, &hostOrder, 4);
        if (replyLength)
            *replyLength = int(reply.size());
        lastFailure = Failure::kNone;
        return copy;
    } catch (const zmq::error_t&) {
        return nullptr;
    }
}

uint8_t* CZMQGet::OnMessage(const char*, const uint8_t*, int, int* replyLength) {
    *replyLength = 0;
    return nullptr;
}

void CZMQGet::ServeLoop() {
    for (;;) {
        zmq::message_t message;
        const char* peer = nullptr;
        try {
            if (!m_socket->recv(message, zmq::recv_flags::none))
                return; // EAGAIN
            peer = message.gets("Peer-Address");
        } catch (const zmq::error_t&) {
            return; // the context is shut down: the link is closing
        }
        int replyLength = 0;
        uint8_t* reply = OnMessage(peer, static_cast<const uint8_t*>(message.data()),
                                   int(message.size()), &replyLength);
        std::vector<uint8_t> ack = BuildAck(reply, replyLength);
        delete[] reply;
        try {
            (void)m_socket->send(zmq::buffer(ack), zmq::send_flags::none);
        } catch (const zmq::error_t&) {
            return;
        }
    }
}

CZMQCallBack::CZMQCallBack(int port, const char* host, DevClient* owner)
    : CZMQGet(port, kReplyMode, host), owner(owner) {
    StartServing();
}

CZMQCallBack::~CZMQCallBack() {
    StopServing();
}

uint8_t* CZMQCallBack::OnMessage(const char*, const uint8_t* message, int length,
                                 int* replyLength) {
    *replyLength = 0;
    if (message && length > 0 && owner)
        owner->OnDeviceMessage(message, length, this);
    return nullptr;
}
