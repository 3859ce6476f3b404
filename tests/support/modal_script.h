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
        steps_.push_back({std::move(name), std::move(ready), std::move(act)});
        return *this;
    }

    // Starts polling; call before the modal loop starts.
    void Start(int timeoutMs = 60000) {
        deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Poll(); });
        timer_.Start(20);
    }

    // Every step has acted and the script did not give up.
    bool Finished() const { return next_ == steps_.size() && stuck_.empty(); }
    // What was still awaited when the script gave up; empty when it did not.
    const std::string& StuckAt() const { return stuck_; }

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
        if (busy_)
            return; // an action's own modal box is running
        if (std::chrono::steady_clock::now() > deadline_) {
            // Also after the last step: a dialog that ignored it must not hang the test.
            timer_.Stop();
            stuck_ = Finished() ? "the dialog's end" : steps_[next_].name;
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = wxDynamicCast(window, wxDialog); dialog && dialog->IsModal())
                    dialog->EndModal(wxID_ABORT);
            return;
        }
        if (Finished())
            return;
        Step& step = steps_[next_];
        if (!step.ready())
            return;
        ++next_;
        busy_ = true;
        step.act();
        busy_ = false;
    }

    std::vector<Step> steps_;
    size_t next_ = 0;
    bool busy_ = false;
    std::string stuck_;
    std::chrono::steady_clock::time_point deadline_;
    wxTimer timer_;
};

} // namespace testing_support
