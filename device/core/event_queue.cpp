#include "device/core/event_queue.h"

#include <chrono>

#include "device/core/dev_client.h"
#include "device/core/frame.h"
#include "device/core/thread_start.h"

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
    : deliver_(std::move(deliver)), maxEvents_(maxEvents), maxBytes_(maxBytes) {}

bool EventQueue::Push(DeviceEvent event, const std::atomic<bool>& cancel) {
    std::unique_lock<std::mutex> hold(lock_);
    if (!started_) {
        std::thread::id id;
        if (StartThread(&id, DeliveryThreadProc, this) != 0)
            return false;
        started_ = true;
    }
    // A tear-down sets cancel without touching this queue, so look at it now and then.
    while (!events_.empty() && (events_.size() >= maxEvents_ || bytes_ >= maxBytes_)) {
        if (cancel.load())
            return false;
        changed_.wait_for(hold, std::chrono::milliseconds(20));
    }
    bytes_ += EventBytes(event);
    events_.push_back(std::move(event));
    ++pushed_;
    changed_.notify_all();
    return true;
}

void EventQueue::Drain() {
    std::unique_lock<std::mutex> hold(lock_);
    unsigned long long target = pushed_;
    changed_.wait(hold, [&] { return delivered_ >= target; });
}

int EventQueue::DeliveryThreadProc(void* self) {
    static_cast<EventQueue*>(self)->DeliveryLoop();
    return 0;
}

void EventQueue::DeliveryLoop() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [&] { return !events_.empty(); });
        DeviceEvent event = std::move(events_.front());
        events_.pop_front();
        bytes_ -= EventBytes(event);
        changed_.notify_all();
        hold.unlock();
        deliver_(event);
        hold.lock();
        ++delivered_;
        changed_.notify_all();
    }
}
