// The update check's worker.

#include "update/update_check.h"

#include <thread>

#include "update/update_fetch.h"
#include "update/update_notice.h"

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
    std::optional<UpdateNotice> notice = ReadUpdateNotice(
        page.text, source.keyPem.empty() ? BuiltinUpdateKeyPem() : source.keyPem);
    if (!notice)
        return UpdateCheckResult::kNothing;
    if (stop.IsStopped())
        return UpdateCheckResult::kStopped;
    return show(notice->html, notice->update) ? UpdateCheckResult::kShown
                                              : UpdateCheckResult::kUndelivered;
}

bool UpdateCheck::Start(UpdateNoticeHandler showOnUiThread) {
    return Start(std::move(showOnUiThread), std::string());
}

bool UpdateCheck::Start(UpdateNoticeHandler showOnUiThread, std::string keyPem) {
    UpdateCheckSource source;
    source.url = UpdatePageUrl();
    source.keyPem = std::move(keyPem);
    if (source.url.empty() || !showOnUiThread || m_worker.joinable() || m_stop->IsStopped())
        return false;
    // libcurl is loaded and set up by the worker's first fetch, off the window thread.
    m_worker = std::thread([source = std::move(source), show = std::move(showOnUiThread),
                            stop = m_stop] { RunUpdateCheck(source, show, *stop); });
    return true;
}

void UpdateCheck::Stop() {
    m_stop->Stop();
    if (m_worker.joinable())
        m_worker.join();
}

UpdateCheck::~UpdateCheck() {
    Stop();
}
