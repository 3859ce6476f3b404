#include "tests/device/core/fake_device.h"

#include <zmq_addon.hpp>

#include "protocol/frame.h"

namespace {
int PortOf(zmq::socket_t& socket) {
    std::string last = socket.get(zmq::sockopt::last_endpoint);
    return std::atoi(last.c_str() + last.rfind(':') + 1);
}
} // namespace

Bytes FromString(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes IntReply(int32_t value) {
    std::string field(4, '\0');
    PutLe32(reinterpret_cast<uint8_t*>(field.data()), uint32_t(value));
    return BuildReply(BuildPayload({field}));
}

Bytes TextReply(const std::string& text) {
    return BuildReply(BuildPayload({text}));
}

Bytes EmptyReply() {
    return BuildReply(BuildPayload({}));
}

Bytes LogMessage(int line, const std::string& file, const std::string& text) {
    RequestBuilder b(5);
    b.StartPayload();
    b.AddInt(line);
    b.AddText(file);
    b.AddText(text);
    return b.bytes();
}

FakeDevice::FakeDevice(Handler handler, int cmdPort, int eventPort)
    : m_commands(m_context, zmq::socket_type::router), m_events(m_context, zmq::socket_type::req),
      m_handler(std::move(handler)) {
    auto endpoint = [](int port) {
        return "tcp://127.0.0.1:" + (port ? std::to_string(port) : std::string("*"));
    };
    m_commands.set(zmq::sockopt::linger, 0);
    m_events.set(zmq::sockopt::linger, 0);
    m_commands.bind(endpoint(cmdPort));
    m_events.bind(endpoint(eventPort));
    m_cmdPort = PortOf(m_commands);
    m_eventPort = PortOf(m_events);
    m_thread = std::thread(&FakeDevice::Serve, this);
}

FakeDevice::~FakeDevice() {
    m_quit.store(true);
    if (m_thread.joinable())
        m_thread.join();
}

void FakeDevice::CloseCommandSocket() {
    m_quit.store(true);
    if (m_thread.joinable())
        m_thread.join();
    m_commands.close();
}

void FakeDevice::CloseEventSocket() {
    m_events.close();
}

std::vector<Bytes> FakeDevice::Requests() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_requests;
}

void FakeDevice::SetHandler(Handler handler) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_handler = std::move(handler);
}

void FakeDevice::Serve() {
    while (!m_quit.load()) {
        zmq::pollitem_t item{static_cast<void*>(m_commands), 0, ZMQ_POLLIN, 0};
        zmq::poll(&item, 1, std::chrono::milliseconds(20));
        if (!(item.revents & ZMQ_POLLIN))
            continue;
        std::vector<zmq::message_t> parts;
        if (!zmq::recv_multipart(m_commands, std::back_inserter(parts)) || parts.empty())
            continue;
        const auto* data = static_cast<const uint8_t*>(parts.back().data());
        Bytes request(data, data + parts.back().size());
        Handler handler;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_requests.push_back(request);
            handler = m_handler;
        }
        std::optional<Bytes> reply = handler ? handler(request) : std::nullopt;
        if (!reply)
            continue;
        for (size_t i = 0; i + 1 < parts.size(); ++i)
            m_commands.send(parts[i], zmq::send_flags::sndmore);
        m_commands.send(zmq::buffer(*reply), zmq::send_flags::none);
    }
}

std::optional<Bytes> FakeDevice::SendEvent(const Bytes& message, int timeoutMs) {
    m_events.set(zmq::sockopt::sndtimeo, timeoutMs);
    m_events.set(zmq::sockopt::rcvtimeo, timeoutMs);
    if (!m_events.send(zmq::buffer(message), zmq::send_flags::none))
        return std::nullopt;
    zmq::message_t ack;
    if (!m_events.recv(ack, zmq::recv_flags::none))
        return std::nullopt;
    const auto* data = static_cast<const uint8_t*>(ack.data());
    return Bytes(data, data + ack.size());
}
