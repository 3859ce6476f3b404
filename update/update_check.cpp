// The update check's worker.

#include "update/update_check.h"

#include <cstdlib>
#include <thread>

#include "update/update_fetch.h"
#include "update/update_notice.h"

namespace {

// Workers started by StartUpdateCheck. Never destroyed: the workers are detached and may still
// look at it while the process ends.
struct StartedChecks {
    std::mutex lock;
    std::condition_variable idle;
    int running = 0;
    std::shared_ptr<UpdateCheckStop> stop = std::make_shared<UpdateCheckStop>();
};

StartedChecks& Started() {
    static auto* checks = new StartedChecks;
    return *checks;
}

void StopUpdateChecksAtExit() {
    StopUpdateChecks();
}

void UpdateCheckThread(UpdateCheckSource source, UpdateNoticeHandler show,
                       std::shared_ptr<UpdateCheckStop> stop) {
    RunUpdateCheck(source, show, *stop);
    StartedChecks& checks = Started();
    std::lock_guard<std::mutex> guard(checks.lock);
    --checks.running;
    checks.idle.notify_all();
}

} // namespace

void UpdateCheckStop::Stop() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopped = true;
    }
    m_wake.notify_all();
}

bool UpdateCheckStop::IsStopped() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_stopped;
}

bool UpdateCheckStop::WaitFor(std::chrono::milliseconds time) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_wake.wait_for(guard, time, [this] { return m_stopped; });
}

UpdateCheckResult RunUpdateCheck(const UpdateCheckSource& source, const UpdateNoticeHandler& show,
                                 UpdateCheckStop& stop) {
    std::function<bool()> stopped = [&stop] { return stop.IsStopped(); };
    UpdatePage page;
    while (true) {
        if (stop.IsStopped())
            return UpdateCheckResult::kStopped;
        page = FetchUpdatePage(source.url, stopped, source.caFile);
        if (page.status == UpdatePageStatus::kPage)
            break;
        if (page.status == UpdatePageStatus::kNoPage)
            return UpdateCheckResult::kNothing;
        if (stop.WaitFor(source.poll))
            return UpdateCheckResult::kStopped;
    }
    std::optional<UpdateNotice> notice = ReadUpdateNotice(page.text, source.keyPem);
    if (!notice)
        return UpdateCheckResult::kNothing;
    if (stop.IsStopped())
        return UpdateCheckResult::kStopped;
    return show(notice->html, notice->update) ? UpdateCheckResult::kShown
                                              : UpdateCheckResult::kUndelivered;
}

bool StartUpdateCheck(UpdateNoticeHandler showOnUiThread) {
    return StartUpdateCheck(std::move(showOnUiThread), BuiltinUpdateKeyPem());
}

bool StartUpdateCheck(UpdateNoticeHandler showOnUiThread, std::string keyPem) {
    UpdateCheckSource source;
    source.url = UpdatePageUrl();
    source.keyPem = std::move(keyPem);
    if (source.url.empty() || !showOnUiThread)
        return false;
    // libcurl sets up OpenSSL, which registers its own clean-up at exit; registered after it,
    // ours runs first, so no worker is inside a transfer while OpenSSL is torn down.
    static const bool registered = [] {
        InitUpdateFetch();
        return std::atexit(StopUpdateChecksAtExit) == 0;
    }();
    (void)registered;
    StartedChecks& checks = Started();
    std::shared_ptr<UpdateCheckStop> stop;
    {
        std::lock_guard<std::mutex> guard(checks.lock);
        if (checks.stop->IsStopped())
            checks.stop = std::make_shared<UpdateCheckStop>();
        stop = checks.stop;
        ++checks.running;
    }
    std::thread(UpdateCheckThread, std::move(source), std::move(showOnUiThread), std::move(stop))
        .detach();
    return true;
}

bool StopUpdateChecks(std::chrono::milliseconds wait) {
    StartedChecks& checks = Started();
    std::unique_lock<std::mutex> guard(checks.lock);
    checks.stop->Stop();
    return checks.idle.wait_for(guard, wait, [&checks] { return checks.running == 0; });
}
