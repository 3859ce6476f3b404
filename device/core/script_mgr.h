#pragma once

// Runs the open project on the connected device, stops it, and previews a UI layout there.
// Reports compile errors, the device's log lines and a lost device to an IScriptEvent. It is the
// listener of its client; the program's one is part of its DeviceServices. It packs through the
// functions it is handed (the project core's packer, in the program), never by itself.

#include <atomic>
#include <mutex>
#include <string>

#include "base/ilog.h"
#include "base/script_event.h"
#include "device/core/dev_client.h"
#include "device/core/worker_threads.h"

// How a run packs its project and a preview builds its archive, and the lock those calls share
// with the program's other packs. The program hands in PackProject, BuildUiPreviewZip and
// g_pPackLock (project/core/packer.h); without a packer a run reports that it cannot pack and
// a preview sends nothing.
struct PackFunctions {
    using Pack = int (*)(ILog* log, std::mutex* packLock, const char* projectFile,
                         int storeCompiled, std::string* outPath);
    using Preview = void (*)(std::mutex* packLock, const char* layoutFile,
                             const char* resourcePackage, std::string* outPath);
    Pack pack = nullptr;
    Preview preview = nullptr;
    std::mutex* packLock = nullptr;
};

// What a run without a packer logs.
constexpr char kNoPacker[] = "无法打包工程:设备服务没有得到打包程序";

class ScriptMgr final : public CDevCallBack, public ILog {
public:
    // Becomes the client's listener.
    explicit ScriptMgr(DevClient& client, PackFunctions packing = PackFunctions());
    // Stops listening and joins the workers. Cut the client's link first (DevClient::Disconnect)
    // so that a worker waiting on the device returns at once.
    ~ScriptMgr();

    // User-interface thread. Marks a run and starts the run worker; nothing while one runs.
    int RunScript(IScriptEvent* listener, const char* projectFile);
    // The stop worker's body (blocks on the device): command 3. A non-zero answer clears the
    // mark; so does a zero answer unless the script is this manager's own run, whose end the
    // device reports here.
    void Stop();
    // Starts the stop worker; what the frame's stop command calls.
    int StartStop();
    // -1 without a layout path, 1 while a preview is under way, 0 when one was started.
    int PreviewUi(const char* layoutFile, const char* resourcePackage);

    // A script runs on the device: this manager's run, or another one the device refused a run
    // for (it said kScriptBusyReason).
    bool IsRunning() const {
        int mark = m_running.load();
        return mark == kOwnRun || mark == kOtherRun;
    }
    // A script may still run: one runs, or the link was lost while one ran and nothing has told
    // since whether it ended. What the stop command follows.
    bool MayBeRunning() const { return m_running.load() != kNoRun; }
    // The user cut the link: whatever the device still runs is no longer this program's.
    void ForgetRun();
    // The listener of the runs goes (the main window closes): nothing more is reported to it.
    void ForgetListener(IScriptEvent* listener);
    bool IsPreviewIdle() const;
    std::string GetScriptPath() const;

    // CDevCallBack and ILog.
    void Log(int line, const char* file, const char* text) override;
    void OnScriptEnd() override;
    void OnDisconnect() override;

    // Tests put their own packer and preview builder in place; null gives back the one handed
    // to the constructor. The pack lock stays the one handed in.
    using PackFunction = PackFunctions::Pack;
    using PreviewFunction = PackFunctions::Preview;
    void SetPackFunctions(PackFunction pack, PreviewFunction preview);

    ScriptMgr(const ScriptMgr&) = delete;
    ScriptMgr& operator=(const ScriptMgr&) = delete;

private:
    // What the program knows of a script on the device.
    enum RunMark { kNoRun, kOwnRun, kOtherRun, kLostRun };

    void RunWorker();
    // The run worker failed to start the run: the mark goes back to what it was before.
    void EndFailedRun();
    void PreviewWorker();
    void SetRunning(int value);

    mutable std::mutex m_pathLock;
    std::string m_projectPath;
    std::string m_uiPath;
    std::string m_resPath;
    std::recursive_mutex m_runLock;
    mutable std::mutex m_previewLock;
    std::atomic<int> m_running{kNoRun}; // a RunMark
    int m_markBeforeRun = kNoRun;       // under m_runLock once the run worker runs
    int m_previewIdle = 1;
    std::atomic<IScriptEvent*> m_listener{nullptr};
    const PackFunctions m_handed;
    std::atomic<PackFunction> m_pack;
    std::atomic<PreviewFunction> m_preview;
    DevClient& m_client;
    WorkerThreads m_workers; // declared last: joined first
};
