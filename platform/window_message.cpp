#include "platform/window_message.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <wx/app.h>
#include <wx/thread.h>
#include <wx/window.h>

namespace {

constexpr auto kDrainBudget = std::chrono::milliseconds(8);
constexpr auto kLinger = std::chrono::microseconds(200);
constexpr auto kSenderSpin = std::chrono::microseconds(200);

enum class JobStatus { Queued, Running, Done, Dropped };

struct Job {
    std::function<void()> call;
    std::atomic<JobStatus> status{JobStatus::Queued};
};

// Waits briefly without blocking (a blocked thread takes long to wake on a busy machine).
template <typename Ready> bool SpinFor(std::chrono::microseconds limit, Ready ready) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (int i = 0;; ++i) {
        if (ready())
            return true;
        if ((i & 63) == 63) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::yield();
        }
    }
}

} // namespace

struct MessageTarget::State {
    std::mutex lock;
    std::condition_variable changed; // a job finished or was dropped, or closing changed
    std::atomic<size_t> queuedCount{0};
    std::atomic<bool> closingFlag{false};
    bool closing = false;
    bool drainScheduled = false;
    bool draining = false; // a drain runs and will see new calls
    std::deque<std::shared_ptr<Job>> queue;

    // User-interface thread: runs every queued call in order, including calls queued meanwhile.
    // A worker that sends line after line waits for each one; so as not to go back through the
    // event loop for every call, the drain lingers a little for the next call, within a budget
    // that keeps the user interface responsive.
    void Drain(const std::shared_ptr<State>& self) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + kDrainBudget;
        std::unique_lock<std::mutex> guard(lock);
        drainScheduled = false;
        draining = true;
        while (true) {
            while (!queue.empty() && Clock::now() < deadline)
                RunFront(guard);
            if (queue.empty() && Clock::now() < deadline) {
                guard.unlock();
                SpinFor(kLinger, [&] { return queuedCount.load() > 0 || closingFlag.load(); });
                guard.lock();
            }
            if (queue.empty() || closing || Clock::now() >= deadline)
                break;
        }
        while (closing && !queue.empty())
            RunFront(guard);
        draining = false;
        if (!queue.empty() && !drainScheduled)
            Schedule(self);
        changed.notify_all();
    }

    // Caller holds the lock (through guard); runs or drops the first queued call.
    void RunFront(std::unique_lock<std::mutex>& guard) {
        std::shared_ptr<Job> job = std::move(queue.front());
        queue.pop_front();
        queuedCount = queue.size();
        if (closing) {
            job->status = JobStatus::Dropped;
            changed.notify_all();
            return;
        }
        job->status = JobStatus::Running;
        // A call may run a modal loop; calls queued meanwhile get a drain of their own there.
        draining = false;
        guard.unlock();
        job->call();
        job->call = nullptr;
        guard.lock();
        draining = true;
        job->status = JobStatus::Done;
        changed.notify_all();
    }

    void Schedule(const std::shared_ptr<State>& self) {
        drainScheduled = true;
        std::weak_ptr<State> weak = self;
        wxTheApp->CallAfter([weak] {
            if (auto state = weak.lock())
                state->Drain(state);
        });
    }

    // Caller holds the lock.
    bool Enqueue(const std::shared_ptr<State>& self, std::shared_ptr<Job> job) {
        if (closing || !wxTheApp)
            return false;
        queue.push_back(std::move(job));
        queuedCount = queue.size();
        if (!drainScheduled && !draining)
            Schedule(self);
        return true;
    }
};

MessageTarget::MessageTarget() : m_state(std::make_shared<State>()) {}

MessageTarget::~MessageTarget() {
    SetClosing(true);
}

std::shared_ptr<MessageTarget> MessageTarget::Create(wxWindow* window) {
    std::shared_ptr<MessageTarget> target(new MessageTarget());
    if (window) {
        std::weak_ptr<State> weak = target->m_state;
        window->Bind(wxEVT_DESTROY, [weak, window](wxWindowDestroyEvent& event) {
            event.Skip();
            if (event.GetEventObject() != window)
                return;
            if (auto state = weak.lock()) {
                std::lock_guard<std::mutex> guard(state->lock);
                state->closing = true;
                state->closingFlag = true;
                state->changed.notify_all();
            }
        });
    }
    return target;
}

void MessageTarget::SetClosing(bool closing) {
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->closing = closing;
    m_state->closingFlag = closing;
    m_state->changed.notify_all();
}

bool MessageTarget::IsClosing() const {
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->closing;
}

bool SendToWindow(const std::shared_ptr<MessageTarget>& target, std::function<void()> call) {
    if (!target)
        return false;
    const std::shared_ptr<MessageTarget::State>& state = target->m_state;
    if (wxIsMainThread()) {
        if (target->IsClosing())
            return false;
        call();
        return true;
    }
    auto job = std::make_shared<Job>();
    job->call = std::move(call);
    std::unique_lock<std::mutex> guard(state->lock);
    if (!state->Enqueue(state, job))
        return false;
    guard.unlock();
    SpinFor(kSenderSpin, [&] {
        JobStatus status = job->status.load();
        return status == JobStatus::Done || status == JobStatus::Dropped ||
               state->closingFlag.load();
    });
    guard.lock();
    state->changed.wait(guard, [&] {
        return job->status == JobStatus::Done || job->status == JobStatus::Dropped ||
               (state->closing && job->status == JobStatus::Queued);
    });
    if (job->status == JobStatus::Queued) {
        // Closing before the user-interface thread took it: withdraw it, since the call may
        // refer to this thread's stack.
        job->status = JobStatus::Dropped;
        for (auto it = state->queue.begin(); it != state->queue.end(); ++it) {
            if (*it == job) {
                state->queue.erase(it);
                break;
            }
        }
    }
    return job->status == JobStatus::Done;
}

bool PostToWindow(const std::shared_ptr<MessageTarget>& target, std::function<void()> call) {
    if (!target)
        return false;
    const std::shared_ptr<MessageTarget::State>& state = target->m_state;
    auto job = std::make_shared<Job>();
    job->call = std::move(call);
    std::lock_guard<std::mutex> guard(state->lock);
    return state->Enqueue(state, job);
}

OutputSink OutputThroughWindow(std::shared_ptr<MessageTarget> target) {
    OutputSink route;
    route.record = [target](const OutputRecord& r) {
        SendToWindow(target, [&r] {
            SendOutputRecord(r.baseFolder, r.file, r.line, r.text, r.colour, r.showLog);
        });
    };
    route.clear = [target] { SendToWindow(target, [] { ClearOutputLog(); }); };
    return route;
}
