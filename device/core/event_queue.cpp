#include "device/core/event_queue.h"

#include <chrono>
#include <system_error>

#include "device/core/dev_client.h"
#include "protocol/frame.h"

namespace {
size_t EventBytes(const DeviceEvent& e) {
    return sizeof e + e.file.size() + e.text.size();
}
} // namespace

bool ParseDeviceMessage(const uint8_t* message, int length, DeviceEvent* event) {
    if (!message || length <= 0)
        return false;
    event->kind = message[0];
    if (event->kind == DEV_MSG_SCRIPT_END)
        return true;
    if (event->kind != DEV_MSG_LOG)
        return false;
    FrameReader reader(message + 1, length - 1);
    int fileLength = 0;
    int textLength = 0;
    if (reader.ReadInt(&event->line) != 0)
        return false;
    const uint8_t* file = reader.ReadField(&fileLength);
    if (!file)
        return false;
    const uint8_t* text = reader.ReadField(&textLength);
    if (!text)
        return false;
    event->file.assign(reinterpret_cast<const char*>(file), size_t(fileLength));
    event->text.assign(reinterpret_cast<const char*>(text), size_t(textLength));
    return true;
}

EventQueue::EventQueue(Deliver deliver, size_t maxEvents, size_t maxBytes)
    : m_deliver(std::move(deliver)), m_maxEvents(maxEvents), m_maxBytes(maxBytes) {}

EventQueue::~EventQueue() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
        m_changed.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
}

bool EventQueue::Push(DeviceEvent event, const std::atomic<bool>& cancel) {
    std::unique_lock<std::mutex> hold(m_lock);
    if (m_stopping)
        return false;
    if (!m_started) {
        try {
            m_thread = std::thread(&EventQueue::DeliveryLoop, this);
        } catch (const std::system_error&) {
            return false;
        }
        m_started = true;
    }
    // A tear-down sets cancel without touching this queue, so look at it now and then.
    while (!m_events.empty() && (m_events.size() >= m_maxEvents || m_bytes >= m_maxBytes)) {
        if (cancel.load() || m_stopping)
            return false;
        m_changed.wait_for(hold, std::chrono::milliseconds(20));
    }
    m_bytes += EventBytes(event);
    m_events.push_back(std::move(event));
    ++m_pushed;
    m_changed.notify_all();
    return true;
}

void EventQueue::Drain() {
    std::unique_lock<std::mutex> hold(m_lock);
    unsigned long long target = m_pushed;
    m_changed.wait(hold, [&] { return m_delivered >= target; });
}

void EventQueue::DeliveryLoop() {
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_changed.wait(hold, [&] { return !m_events.empty() || m_stopping; });
        if (m_stopping) {
            // Dropped events count as delivered, so that nobody drains for ever.
            m_delivered = m_pushed;
            m_events.clear();
            m_bytes = 0;
            m_changed.notify_all();
            return;
        }
        DeviceEvent event = std::move(m_events.front());
        m_events.pop_front();
        m_bytes -= EventBytes(event);
        m_changed.notify_all();
        hold.unlock();
        m_deliver(event);
        hold.lock();
        ++m_delivered;
        m_changed.notify_all();
    }
}
