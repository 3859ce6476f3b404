#include "services/log_feed.h"

LogFeed::LogFeed(size_t maxPendingBytes) : m_maxPendingBytes(maxPendingBytes) {}

bool LogFeed::Add(std::string_view text, bool mayWait) {
    std::unique_lock<std::mutex> hold(m_lock);
    if (mayWait)
        m_drained.wait(hold, [&] { return m_closing || m_pending.size() < m_maxPendingBytes; });
    if (m_closing)
        return false;
    m_pending.append(text);
    if (m_announced)
        return false;
    m_announced = true;
    return true;
}

std::string LogFeed::Take(size_t maxBytes, bool* more) {
    std::string taken;
    bool left = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_pending.size() <= maxBytes) {
            taken.swap(m_pending);
            m_announced = false;
        } else {
            size_t end = maxBytes ? m_pending.rfind('\n', maxBytes - 1) : std::string::npos;
            end = end == std::string::npos ? maxBytes : end + 1;
            taken.assign(m_pending, 0, end);
            m_pending.erase(0, end);
            left = true;
        }
    }
    if (more)
        *more = left;
    m_drained.notify_all();
    return taken;
}

void LogFeed::Clear() {
    Take();
}

void LogFeed::SetClosing() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_closing = true;
        m_pending.clear();
        m_pending.shrink_to_fit();
    }
    m_drained.notify_all();
}
