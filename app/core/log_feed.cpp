#include "app/core/log_feed.h"

LogFeed::LogFeed(size_t maxPendingBytes) : maxPendingBytes_(maxPendingBytes) {}

bool LogFeed::Add(std::string_view text, bool mayWait) {
    std::unique_lock<std::mutex> hold(lock_);
    if (mayWait)
        drained_.wait(hold, [&] { return closing_ || pending_.size() < maxPendingBytes_; });
    if (closing_)
        return false;
    pending_.append(text);
    if (announced_)
        return false;
    announced_ = true;
    return true;
}

std::string LogFeed::Take() {
    std::string taken;
    {
        std::lock_guard<std::mutex> hold(lock_);
        taken.swap(pending_);
        announced_ = false;
    }
    drained_.notify_all();
    return taken;
}

void LogFeed::Clear() {
    Take();
}

void LogFeed::SetClosing() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        closing_ = true;
        pending_.clear();
        pending_.shrink_to_fit();
    }
    drained_.notify_all();
}
