#pragma once

// Records what DevClient reports, for the tests to wait on.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "device/core/dev_client.h"

struct LoggedLine {
    int line;
    std::string file;
    std::string text;
    bool operator==(const LoggedLine& o) const {
        return line == o.line && file == o.file && text == o.text;
    }
};

class RecordingListener : public CDevCallBack {
public:
    void Log(int line, const char* file, const char* text) override {
        std::lock_guard<std::mutex> hold(m_lock);
        lines.push_back({line, file, text});
        m_changed.notify_all();
    }
    void OnScriptEnd() override {
        std::lock_guard<std::mutex> hold(m_lock);
        ++ends;
        m_changed.notify_all();
    }
    void OnDisconnect() override {
        std::lock_guard<std::mutex> hold(m_lock);
        ++disconnects;
        m_changed.notify_all();
    }
    template <class Pred> bool WaitFor(Pred pred, int ms = 5000) {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, std::chrono::milliseconds(ms), [&] { return pred(*this); });
    }
    template <class F> auto Read(F f) {
        std::lock_guard<std::mutex> hold(m_lock);
        return f(*this);
    }

    std::vector<LoggedLine> lines;
    int ends = 0;
    int disconnects = 0;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
};
