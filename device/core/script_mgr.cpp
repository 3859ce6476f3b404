#include "device/core/script_mgr.h"

#include <filesystem>
#include <string_view>

#include "base/output_log.h"

ScriptMgr::ScriptMgr(DevClient& client, PackFunctions packing)
    : m_handed(packing), m_pack(packing.pack), m_preview(packing.preview), m_client(client) {
    m_client.SetListener(this);
}

ScriptMgr::~ScriptMgr() {
    m_listener.store(nullptr);
    m_workers.JoinAll();
    // The client's delivery thread may be inside one of our callbacks: take the listener back
    // and wait for what was queued, which now reaches nobody.
    if (m_client.ClearListener(this))
        m_client.DrainEvents();
}

void ScriptMgr::ForgetListener(IScriptEvent* listener) {
    IScriptEvent* expected = listener;
    m_listener.compare_exchange_strong(expected, nullptr);
}

void ScriptMgr::SetPackFunctions(PackFunction pack, PreviewFunction preview) {
    m_pack.store(pack ? pack : m_handed.pack);
    m_preview.store(preview ? preview : m_handed.preview);
}

int ScriptMgr::RunScript(IScriptEvent* listener, const char* projectFile) {
    if (IsRunning())
        return 0;
    int before = m_running.load();
    m_listener.store(listener);
    m_running.store(kOwnRun);
    {
        std::lock_guard<std::mutex> hold(m_pathLock);
        m_projectPath = projectFile ? projectFile : "";
    }
    if (!m_workers.Start([this, before] {
            {
                std::lock_guard<std::recursive_mutex> hold(m_runLock);
                m_markBeforeRun = before;
            }
            RunWorker();
        })) {
        m_listener.store(nullptr);
        m_running.store(before);
    }
    return 0;
}

void ScriptMgr::ForgetRun() {
    // Without the run lock: a run worker may hold it while it packs. Its own ending leaves a
    // cleared mark alone.
    m_running.store(kNoRun);
}

void ScriptMgr::SetRunning(int value) {
    std::lock_guard<std::recursive_mutex> hold(m_runLock);
    m_running.store(value);
}

void ScriptMgr::RunWorker() {
    // Held throughout, so that an end or a stop that comes while the run is still being
    // answered clears the mark after the worker's own update, never before.
    std::lock_guard<std::recursive_mutex> hold(m_runLock);
    ClearOutputLog();
    std::string project = GetScriptPath();
    std::string packed;
    PackFunction pack = m_pack.load();
    if (!pack)
        PrintToLog("%s", kNoPacker);
    if (!pack || !pack(this, m_handed.packLock, project.c_str(), 0, &packed) || packed.empty()) {
        EndFailedRun();
        return;
    }
    PrintToLog("开始发送到客户端并运行,请稍等...");
    // Paths are UTF-8 already, which is what the device expects.
    std::string name = std::filesystem::path(packed).filename().string();
    if (m_client.SendFile(DEV_CMD_RUN_SCRIPT, name.c_str(), packed.c_str()) == 0)
        EndFailedRun();
}

void ScriptMgr::EndFailedRun() {
    std::lock_guard<std::recursive_mutex> hold(m_runLock);
    // A lost link (the mark says so already) or the user's disconnect (no mark) is left as it is.
    int own = kOwnRun;
    m_running.compare_exchange_strong(own, m_markBeforeRun);
}

void ScriptMgr::Stop() {
    int answer = m_client.StopScript();
    // No answer at all is a lost link, which the mark says already.
    bool answered = m_client.IsConnected();
    std::lock_guard<std::recursive_mutex> hold(m_runLock);
    // Nothing was stopped: a script that was not this run's has ended meanwhile, or was never
    // there. This run's own end is still to come from the device.
    if (answer != 0 || (answered && m_running.load() != kOwnRun))
        m_running.store(kNoRun);
}

int ScriptMgr::StartStop() {
    return m_workers.Start([this] { Stop(); }) ? 0 : -1;
}

int ScriptMgr::PreviewUi(const char* layoutFile, const char* resourcePackage) {
    if (!layoutFile || !*layoutFile)
        return -1;
    std::lock_guard<std::mutex> hold(m_previewLock);
    if (!m_previewIdle)
        return 1;
    m_previewIdle = 0;
    m_uiPath = layoutFile;
    m_resPath = resourcePackage ? resourcePackage : "";
    if (!m_workers.Start([this] { PreviewWorker(); }))
        m_previewIdle = 1;
    return 0;
}

void ScriptMgr::PreviewWorker() {
    std::string layout;
    std::string resources;
    {
        std::lock_guard<std::mutex> hold(m_previewLock);
        layout = m_uiPath;
        resources = m_resPath;
    }
    std::string archive;
    if (PreviewFunction preview = m_preview.load())
        preview(m_handed.packLock, layout.c_str(), resources.c_str(), &archive);
    if (!archive.empty())
        m_client.SendFile(DEV_CMD_PREVIEW_UI, "ui", archive.c_str());
    std::lock_guard<std::mutex> hold(m_previewLock);
    m_previewIdle = 1;
}

bool ScriptMgr::IsPreviewIdle() const {
    std::lock_guard<std::mutex> hold(m_previewLock);
    return m_previewIdle != 0;
}

std::string ScriptMgr::GetScriptPath() const {
    std::lock_guard<std::mutex> hold(m_pathLock);
    return m_projectPath;
}

namespace {

// The device's line refusing a run because another script runs there: "...: <reason>".
bool IsBusyRefusal(int line, const char* text) {
    if (line >= 1 || !text)
        return false;
    const std::string tail = std::string(": ") + kScriptBusyReason;
    std::string_view shown(text);
    return shown.size() >= tail.size() && shown.substr(shown.size() - tail.size()) == tail;
}

} // namespace

void ScriptMgr::Log(int line, const char* file, const char* text) {
    if (IsBusyRefusal(line, text)) {
        // After the run worker's own ending (it holds the lock until then). A line of this
        // manager's running script that merely reads so changes nothing.
        std::lock_guard<std::recursive_mutex> hold(m_runLock);
        if (m_running.load() != kOwnRun)
            m_running.store(kOtherRun);
    }
    if (IScriptEvent* listener = m_listener.load())
        listener->OnScriptLog(line, file, text, nullptr);
}

void ScriptMgr::OnScriptEnd() {
    SetRunning(kNoRun);
}

void ScriptMgr::OnDisconnect() {
    {
        std::lock_guard<std::recursive_mutex> hold(m_runLock);
        // The device may go on running it, out of this program's sight.
        if (IsRunning())
            m_running.store(kLostRun);
    }
    if (IScriptEvent* listener = m_listener.load())
        listener->OnDeviceLost();
}
