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

std::string LogFeed::Take(size_t maxBytes, bool* more) {
    std::string taken;
    bool left = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (pending_.size() <= maxBytes) {
            taken.swap(pending_);
            announced_ = false;
        } else {
            size_t end = maxBytes ? pending_.rfind('\n', maxBytes - 1) : std::string::npos;
            end = end == std::string::npos ? maxBytes : end + 1;
            taken.assign(pending_, 0, end);
            pending_.erase(0, end);
            left = true;
        }
    }
    if (more)
        *more = left;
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
