#pragma once

// Records what the script manager reports to the user interface.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/script_event.h"

struct ScriptLogLine {
    int line;
    std::string file;
    std::string text;
    bool operator==(const ScriptLogLine& o) const {
        return line == o.line && file == o.file && text == o.text;
    }
};

class RecordingScriptEvents : public IScriptEvent {
public:
    void OnScriptLog(int line, const char* file, const char* text, const char*) override {
        if (beforeLog)
            beforeLog();
        std::lock_guard<std::mutex> hold(m_lock);
        lines.push_back({line, file ? file : "", text ? text : ""});
        m_changed.notify_all();
    }
    void OnScriptEnd() override {
        std::lock_guard<std::mutex> hold(m_lock);
        ++ends;
        m_changed.notify_all();
    }
    void OnDeviceLost() override {
        std::lock_guard<std::mutex> hold(m_lock);
        ++lost;
        m_changed.notify_all();
    }
    template <class Pred> bool WaitFor(Pred pred, int ms = 10000) {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, std::chrono::milliseconds(ms), [&] { return pred(*this); });
    }
    template <class F> auto Read(F f) {
        std::lock_guard<std::mutex> hold(m_lock);
        return f(*this);
    }

    std::function<void()> beforeLog; // plays a busy user-interface thread
    std::vector<ScriptLogLine> lines;
    int ends = 0;
    int lost = 0;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
};

// Polls until pred holds or ms pass.
template <class Pred> bool Eventually(Pred pred, int ms = 10000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
