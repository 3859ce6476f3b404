#include "device/core/script_mgr.h"

#include <filesystem>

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
    if (m_running.load())
        return 0;
    m_listener.store(listener);
    m_running.store(1);
    {
        std::lock_guard<std::mutex> hold(m_pathLock);
        m_projectPath = projectFile ? projectFile : "";
    }
    if (!m_workers.Start([this] { RunWorker(); })) {
        m_listener.store(nullptr);
        m_running.store(0);
    }
    return 0;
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
        SetRunning(0);
        return;
    }
    PrintToLog("开始发送到客户端并运行,请稍等...");
    // Paths are UTF-8 already, which is what the device expects.
    std::string name = std::filesystem::path(packed).filename().string();
    if (m_client.SendFile(DEV_CMD_RUN_SCRIPT, name.c_str(), packed.c_str()) == 0)
        SetRunning(0);
}

void ScriptMgr::Stop() {
    if (m_client.StopScript() != 0)
        SetRunning(0);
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

void ScriptMgr::Log(int line, const char* file, const char* text) {
    if (IScriptEvent* listener = m_listener.load())
        listener->OnScriptLog(line, file, text, nullptr);
}

void ScriptMgr::OnScriptEnd() {
    SetRunning(0);
}

void ScriptMgr::OnDisconnect() {
    SetRunning(0);
    if (IScriptEvent* listener = m_listener.load())
        listener->OnDeviceLost();
}
