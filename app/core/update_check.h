#pragma once

// The update check: once per start a worker fetches the update page, reads the signed notice and,
// when it announces a newer version, hands its HTML to the user-interface thread (UM_SHOW_UPDATE).
// While the page cannot be read it asks again, first after 5 s, then at doubling intervals up to
// 5 minutes.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// Runs on the worker: shows the notice on the user-interface thread and returns once it has been
// handled (the dialog closed). False when it could not be delivered (the window is closing).
// update: the notice's "update" value; non-zero asks the program to quit afterwards.
using UpdateNoticeHandler = std::function<bool(const std::string& html, int update)>;

struct UpdateRetryPolicy {
    std::chrono::milliseconds first{5000};
    std::chrono::milliseconds longest{300000};
};

// The wait after a failed fetch that waited `current`: doubled, at most policy.longest.
std::chrono::milliseconds NextRetryDelay(std::chrono::milliseconds current,
                                         const UpdateRetryPolicy& policy);

// Asks a running check to end: waits and transfers in progress are cut short.
class UpdateCheckStop {
public:
    void Stop();
    bool IsStopped() const;
    // Waits up to `time`; true when stopped (before or during the wait).
    bool WaitFor(std::chrono::milliseconds time);

private:
    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool stopped_ = false;
};

enum class UpdateCheckResult {
    kShown,       // a notice was handed over and handled
    kNothing,     // no newer notice, or the page holds none
    kUndelivered, // the handler could not deliver it
    kStopped,     // asked to stop first
};

// The worker's body, on the calling thread: fetch until there is a page or a definite answer,
// then read the notice with keyPem and hand it to `show`.
UpdateCheckResult RunUpdateCheck(const std::string& url, std::string_view keyPem,
                                 const UpdateRetryPolicy& retry, const UpdateNoticeHandler& show,
                                 UpdateCheckStop& stop);

// Starts the check as a detached worker (UpdateCheckThread) against UpdatePageUrl() with the
// built-in key. False, and nothing started, when the check is off. At process exit running
// checks are stopped and briefly waited for.
bool StartUpdateCheck(UpdateNoticeHandler showOnUiThread);

// Stops every check started by StartUpdateCheck and waits up to `wait` for their workers to end.
// True when none is left running.
bool StopUpdateChecks(std::chrono::milliseconds wait = std::chrono::milliseconds(3000));
