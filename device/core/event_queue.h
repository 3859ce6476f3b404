#pragma once

// Device events on their way from the socket's serving thread to the listener. The serving
// thread only queues and acknowledges; one delivery thread calls the listener in arrival order,
// so a listener that waits (for the user-interface thread, for a lock) never holds up the socket
// or a tear-down of it.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// An event no device sends: the client found the link lost.
constexpr int kLinkLostEvent = -1;

struct DeviceEvent {
    int kind = 0; // a device message's kind, or kLinkLostEvent
    int line = 0;
    std::string file;
    std::string text;
};

// A device message (kind byte, then a payload) as an event: a log line with all three fields, or
// the end. false for every other kind, an empty message and a log line that lacks a field.
bool ParseDeviceMessage(const uint8_t* message, int length, DeviceEvent* event);

class EventQueue {
public:
    using Deliver = std::function<void(const DeviceEvent&)>;

    // The delivery thread starts on the first push and is joined by the destructor, which drops
    // what was not delivered yet (it waits for a delivery under way).
    explicit EventQueue(Deliver deliver, size_t maxEvents = 16384, size_t maxBytes = 16 << 20);
    ~EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // Waits while the queue is full, unless cancel becomes true (the event is then dropped and
    // false returned).
    bool Push(DeviceEvent event, const std::atomic<bool>& cancel);

    // Waits until every event queued so far has been delivered (or dropped by the destructor).
    void Drain();

private:
    void DeliveryLoop();

    Deliver m_deliver;
    size_t m_maxEvents;
    size_t m_maxBytes;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<DeviceEvent> m_events;
    size_t m_bytes = 0;
    unsigned long long m_pushed = 0;
    unsigned long long m_delivered = 0;
    bool m_started = false;
    bool m_stopping = false;
    std::thread m_thread;
};
