#pragma once

// The update check: once per start a worker fetches the update page, reads the signed notice and,
// when it announces a newer version, hands its HTML to the user-interface thread
// (ShowUpdateNotice). While the page cannot be read it asks again every 5 s.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Runs on the worker: shows the notice on the user-interface thread and returns once it has been
// handled (the dialog closed). False when it could not be delivered (the window is closing).
// update: the notice's "update" value; non-zero asks the program to quit afterwards.
using UpdateNoticeHandler = std::function<bool(const std::string& html, int update)>;

// The wait before asking again while the page cannot be read.
constexpr std::chrono::milliseconds kUpdatePollInterval{5000};

// Where one check reads its notice and whose signature it trusts. Started checks use the
// program's own; tests give their server, their key and their certificate.
struct UpdateCheckSource {
    std::string url;
    // The public key every block of the notice must be signed with; empty: the program's own,
    // read by the worker when a notice comes (reading it loads the crypto library).
    std::string keyPem;
    std::chrono::milliseconds poll = kUpdatePollInterval;
    std::string caFile; // certificates trusted instead of the system's; empty: the system's
};

// Asks a running check to end: waits and transfers in progress are cut short.
class UpdateCheckStop {
public:
    void Stop();
    bool IsStopped() const;
    // Waits up to `time`; true when stopped (before or during the wait).
    bool WaitFor(std::chrono::milliseconds time);

private:
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stopped = false;
};

enum class UpdateCheckResult {
    kShown,       // a notice was handed over and handled
    kNothing,     // no newer notice, or the page holds none
    kUndelivered, // the handler could not deliver it
    kStopped,     // asked to stop first
};

// The worker's body, on the calling thread: fetch until there is a page or a definite answer,
// then read the notice with source.keyPem and hand it to `show`.
UpdateCheckResult RunUpdateCheck(const UpdateCheckSource& source, const UpdateNoticeHandler& show,
                                 UpdateCheckStop& stop);

// The check of one main window: a worker it owns, stopped and joined by Stop or the destructor.
class UpdateCheck {
public:
    UpdateCheck() = default;
    ~UpdateCheck();
    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;

    // Starts the worker against UpdatePageUrl() with the built-in key, or with keyPem (tests sign
    // their notices with a test key). False, and nothing started, when the check is off or was
    // started before.
    bool Start(UpdateNoticeHandler showOnUiThread);
    bool Start(UpdateNoticeHandler showOnUiThread, std::string keyPem);

    // Cuts the worker's waits and transfers short and joins it. The handler must not be waiting
    // for the calling thread: its window's message target is marked closing first.
    void Stop();

private:
    std::shared_ptr<UpdateCheckStop> m_stop = std::make_shared<UpdateCheckStop>();
    std::thread m_worker;
};
