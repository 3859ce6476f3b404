#pragma once

// A user at the keyboard: keys go through the X test extension one at a time, and each is
// waited for until the program has taken it (its release reached a window of the program), so
// that no test sleeps for a fixed time and the next key never overtakes the last one's effects.

#include <functional>
#include <string>

#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/stc/stc.h>
#include <wx/uiaction.h>

#include "tests/support/event_pump.h"

namespace testing_support {

class Keyboard : private wxEventFilter {
public:
    static constexpr int kWaitMs = 10000;

    Keyboard() { wxEvtHandler::AddFilter(this); }
    ~Keyboard() override { wxEvtHandler::RemoveFilter(this); }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // The key (a wx key code) with the modifiers held; true once the program has seen it.
    bool Press(int key, int modifiers = wxMOD_NONE) {
        const int before = m_releases;
        m_sim.KeyDown(key, modifiers);
        m_sim.KeyUp(key, modifiers);
        return PumpUntil([&] { return m_releases > before; }, kWaitMs);
    }

    // Types into the editor as a user does who sees each key's result before the next ('\n'
    // is Enter, '\b' Backspace): each key waits until the editor has been painted after it
    // arrived, which is also when the editor tells its views what changed.
    bool TypeInto(wxStyledTextCtrl* editor, const std::string& keys) {
        for (char c : keys) {
            auto send = [&] {
                if (c == '\n')
                    m_sim.Char(WXK_RETURN);
                else if (c == '\b')
                    m_sim.Char(WXK_BACK);
                else
                    m_sim.Text(std::string(1, c).c_str());
            };
            if (!SendInto(editor, send))
                return false;
        }
        return true;
    }

    wxUIActionSimulator& Simulator() { return m_sim; }

private:
    // Sends a key and waits until its release reached the editor and the editor has been
    // painted since; false when the key went elsewhere.
    template <typename Send> bool SendInto(wxStyledTextCtrl* editor, Send send) {
        int paints = 0;
        auto count = [&paints](wxStyledTextEvent& event) {
            ++paints;
            event.Skip();
        };
        editor->Bind(wxEVT_STC_PAINTED, count);
        bool released = false;
        int paintsAtRelease = 0;
        m_onRelease = [&](wxObject* target) {
            if (target != editor)
                return;
            released = true;
            paintsAtRelease = paints;
        };
        send();
        const bool done = PumpUntil([&] { return released && paints > paintsAtRelease; }, kWaitMs);
        m_onRelease = nullptr;
        editor->Unbind(wxEVT_STC_PAINTED, count);
        return done;
    }

    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() != wxEVT_KEY_UP)
            return Event_Skip;
        switch (static_cast<wxKeyEvent&>(event).GetKeyCode()) {
        case WXK_SHIFT:
        case WXK_CONTROL:
        case WXK_ALT:
            return Event_Skip;
        default:
            ++m_releases;
            if (m_onRelease)
                m_onRelease(event.GetEventObject());
            return Event_Skip;
        }
    }

    wxUIActionSimulator m_sim;
    int m_releases = 0;
    std::function<void(wxObject*)> m_onRelease;
};

} // namespace testing_support
