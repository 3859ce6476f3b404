#pragma once

// Drives a modal dialog from inside its own modal loop, as a user would: each step waits until
// its condition holds, then acts (keys, clicks, the close box). A script that does not finish in
// time ends the dialog it runs in, so a test fails instead of hanging.

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

namespace testing_support {

class ModalScript {
public:
    using Ready = std::function<bool()>;
    using Act = std::function<void()>;

    // Adds a step: once ready() holds, act() runs, and the next step starts waiting.
    ModalScript& Then(std::string name, Ready ready, Act act) {
        m_steps.push_back({std::move(name), std::move(ready), std::move(act)});
        return *this;
    }

    // Starts polling; call before the modal loop starts.
    void Start(int timeoutMs = 60000) {
        m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Poll(); });
        m_timer.Start(20);
    }

    // Every step has acted and the script did not give up.
    bool Finished() const { return m_next == m_steps.size() && m_stuck.empty(); }
    // What was still awaited when the script gave up; empty when it did not.
    const std::string& StuckAt() const { return m_stuck; }

    // Waits until the dialog runs modally and gives it the keyboard focus (no window manager
    // does so under the test display), then until the focus has arrived.
    ModalScript& ThenFocused(wxDialog* dialog, wxWindow* focus) {
        Then(
            "shown", [dialog] { return dialog->IsModal() && dialog->IsShown(); },
            [dialog, focus] {
                dialog->Raise();
                focus->SetFocus();
            });
        return Then(
            "focused", [dialog] { return FocusedModalDialog() == dialog; }, [] {});
    }

    // The modal dialog that is shown and holds the keyboard focus, or null.
    static wxDialog* FocusedModalDialog() {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = wxDynamicCast(window, wxDialog);
            if (!dialog || !dialog->IsModal() || !dialog->IsShown())
                continue;
            wxWindow* focus = wxWindow::FindFocus();
            if (focus && wxGetTopLevelParent(focus) == dialog)
                return dialog;
        }
        return nullptr;
    }

private:
    struct Step {
        std::string name;
        Ready ready;
        Act act;
    };

    void Poll() {
        if (m_busy)
            return; // an action's own modal box is running
        if (std::chrono::steady_clock::now() > m_deadline) {
            // Also after the last step: a dialog that ignored it must not hang the test.
            m_timer.Stop();
            m_stuck = Finished() ? "the dialog's end" : m_steps[m_next].name;
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = wxDynamicCast(window, wxDialog); dialog && dialog->IsModal())
                    dialog->EndModal(wxID_ABORT);
            return;
        }
        if (Finished())
            return;
        Step& step = m_steps[m_next];
        if (!step.ready())
            return;
        ++m_next;
        m_busy = true;
        step.act();
        m_busy = false;
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    bool m_busy = false;
    std::string m_stuck;
    std::chrono::steady_clock::time_point m_deadline;
    wxTimer m_timer;
};

} // namespace testing_support
