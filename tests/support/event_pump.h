#pragma once

// Running the user-interface thread from a test until a condition holds.

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>

namespace testing_support {

// Runs the user-interface thread's events until pred() holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    wxEventLoopBase* active = wxEventLoopBase::GetActive();
    std::unique_ptr<wxEventLoopBase> own;
    std::unique_ptr<wxEventLoopActivator> activator;
    if (!active) {
        own = std::make_unique<wxEventLoop>();
        activator = std::make_unique<wxEventLoopActivator>(own.get());
        active = own.get();
    }
    while (true) {
        while (active->Pending())
            active->Dispatch();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        if (pred())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

inline void Pump(int ms) {
    PumpUntil([] { return false; }, ms);
}

} // namespace testing_support
