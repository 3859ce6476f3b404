#include "tests/device/core/fake_device.h"

#include <zmq_addon.hpp>

#include "device/core/frame.h"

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

FakeDevice::FakeDevice(Handler handler)
    : commands_(context_, zmq::socket_type::router), events_(context_, zmq::socket_type::req),
      handler_(std::move(handler)) {
    commands_.set(zmq::sockopt::linger, 0);
    events_.set(zmq::sockopt::linger, 0);
    commands_.bind("tcp://127.0.0.1:*");
    events_.bind("tcp://127.0.0.1:*");
    cmdPort_ = PortOf(commands_);
    eventPort_ = PortOf(events_);
    thread_ = std::thread(&FakeDevice::Serve, this);
}

FakeDevice::~FakeDevice() {
    quit_.store(true);
    thread_.join();
}

std::vector<Bytes> FakeDevice::Requests() const {
    std::lock_guard<std::mutex> hold(lock_);
    return requests_;
}

void FakeDevice::SetHandler(Handler handler) {
    std::lock_guard<std::mutex> hold(lock_);
    handler_ = std::move(handler);
}

void FakeDevice::Serve() {
    while (!quit_.load()) {
        zmq::pollitem_t item{static_cast<void*>(commands_), 0, ZMQ_POLLIN, 0};
        zmq::poll(&item, 1, std::chrono::milliseconds(20));
        if (!(item.revents & ZMQ_POLLIN))
            continue;
        std::vector<zmq::message_t> parts;
        if (!zmq::recv_multipart(commands_, std::back_inserter(parts)) || parts.empty())
            continue;
        const auto* data = static_cast<const uint8_t*>(parts.back().data());
        Bytes request(data, data + parts.back().size());
        Handler handler;
        {
            std::lock_guard<std::mutex> hold(lock_);
            requests_.push_back(request);
            handler = handler_;
        }
        std::optional<Bytes> reply = handler ? handler(request) : std::nullopt;
        if (!reply)
            continue;
        for (size_t i = 0; i + 1 < parts.size(); ++i)
            commands_.send(parts[i], zmq::send_flags::sndmore);
        commands_.send(zmq::buffer(*reply), zmq::send_flags::none);
    }
}

std::optional<Bytes> FakeDevice::SendEvent(const Bytes& message, int timeoutMs) {
    events_.set(zmq::sockopt::sndtimeo, timeoutMs);
    events_.set(zmq::sockopt::rcvtimeo, timeoutMs);
    if (!events_.send(zmq::buffer(message), zmq::send_flags::none))
        return std::nullopt;
    zmq::message_t ack;
    if (!events_.recv(ack, zmq::recv_flags::none))
        return std::nullopt;
    const auto* data = static_cast<const uint8_t*>(ack.data());
    return Bytes(data, data + ack.size());
}
