#pragma once

// Private messages to windows. A worker never touches a window: it hands a call to the window's
// message target, which runs it on the user-interface thread.
//
// SendToWindow is synchronous: on the user-interface thread the call runs at once; from a worker
// it is queued to the user-interface thread and the worker waits until it has run. PostToWindow
// queues and returns. Once the target is closing, a send returns false at once (also a worker
// already waiting), and queued calls that have not started are dropped, so nothing waits on a
// window that is going away.

#include <functional>
#include <memory>
#include <utility>

#include "base/output_log.h"

class wxWindow;

class MessageTarget : public std::enable_shared_from_this<MessageTarget> {
public:
    // A target for `window`; it starts closing by itself when the window is destroyed.
    static std::shared_ptr<MessageTarget> Create(wxWindow* window);
    ~MessageTarget();

    // The window is going away: pending and later sends fail. Can be cleared while the window
    // still lives (a close that was vetoed).
    void SetClosing(bool closing = true);
    bool IsClosing() const;

    struct State;

private:
    MessageTarget();
    friend bool SendToWindow(const std::shared_ptr<MessageTarget>&, std::function<void()>);
    friend bool PostToWindow(const std::shared_ptr<MessageTarget>&, std::function<void()>);
    std::shared_ptr<State> m_state;
};

// True when `call` ran; false when the target is closing (or gone) and the call was dropped.
bool SendToWindow(const std::shared_ptr<MessageTarget>& target, std::function<void()> call);
// True when queued. The call runs later on the user-interface thread unless the target closes.
bool PostToWindow(const std::shared_ptr<MessageTarget>& target, std::function<void()> call);

// A callable for a worker: calling it with a value posts call(value) to the window's thread, where
// it runs unless the window has closed by then. How a window takes a device's reply.
template <class Arg, class Call>
std::function<void(Arg)> OnWindowThread(std::shared_ptr<MessageTarget> target, Call call) {
    return [target = std::move(target), call = std::move(call)](Arg value) {
        PostToWindow(target, [call, value = std::move(value)] { call(value); });
    };
}

// An output route (OutputRoute) for a worker of the window behind `target`: each line and clear
// is sent to that window's thread and handed to the output sink there, and dropped at once once
// the target is closing.
OutputSink OutputThroughWindow(std::shared_ptr<MessageTarget> target);
