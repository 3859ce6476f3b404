#pragma once

// Running the user-interface thread from a test until a condition holds.

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/window.h>

namespace testing_support {

// Runs the user-interface thread's events until pred() holds or the time is up. The time is only
// spent when the condition never comes: it is generous, as window tests run side by side on a
// loaded machine.
inline bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 20000) {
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

// Runs the user-interface thread until a timer of ms, started now, has gone off: by then every
// timer the program started before with the same delay has gone off and been handled too.
inline bool PumpUntilTimerFired(int ms) {
    bool fired = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&fired](wxTimerEvent&) { fired = true; });
    timer.StartOnce(ms);
    return PumpUntil([&fired] { return fired; }, ms + 10000);
}

// Runs the user-interface thread until the program has taken everything the X server had for it
// (a round trip to the server first, so that input sent before has arrived), every shown window
// has been through a paint since (what the input changed is drawn, and what drawing reports has
// been reported), and what all that posted has been handled. True when it got there in time.
bool PumpUntilQuiet(int timeoutMs = 20000);

} // namespace testing_support
