#pragma once

// The application object: start-up, the document templates, the message-hook registry and
// exit with an optional restart.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/eventfilter.h>

#include "app/doc_templates.h"
#include "app/frame_host.h"
#include "app/shell_device.h"
#include "luamodel/symbol_library.h"

class CMainFrame;
class CThreadPoolEx;
class DeviceServices;
class IDesktop;
class IDialogs;
class IDeviceState;
class SingleInstance;
class wxDocManager;

// Called for every event the user-interface thread handles while its popup is registered.
// The event is always delivered; the return value only tells whether the popup let it pass.
using HookCallback = std::function<bool(void* context, wxEvent& event)>;

// Starts a program detached. True when it started.
using SpawnFunction =
    std::function<bool(const std::string& path, const std::vector<std::string>& argv)>;

class CvemtApp : public wxApp, public IFrameHost {
public:
    CvemtApp();
    ~CvemtApp() override;

    bool OnInit() override { return InitInstance(); }
    int OnExit() override;
    // A failed assertion of the class library is written to standard error: no dialog of its
    // own stops the author.
    void OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                         const wxChar* msg) override;

    bool InitInstance();
    int ExitInstance();

    void RegisterPopup(void* popup, HookCallback callback) override;
    void UnregisterPopup(void* popup) override;
    size_t HookCount() const;

    // The reset-layout command: asks, then closes the main window and starts anew at exit.
    void ResetLayout() override;
    // The main window's close was cancelled: a pending restart is dropped.
    void OnCloseVetoed() override { m_restartFlag = 0; }
    bool IsRestartPending() const override { return m_restartFlag != 0; }

    CMainFrame* GetMainFrame() const { return m_mainFrame; }
    wxDocManager* GetDocManager() const { return m_docManager; }
    const DocTemplates& GetTemplates() const override { return m_templates; }

    // The device services, made at start-up and destroyed at exit; null outside.
    DeviceServices* GetDevices() const { return m_devices.get(); }
    // What the shell's device commands read: the state given by SetDeviceState, else the device
    // services, else a device that is not connected.
    IDeviceState& GetDeviceState() { return m_device; }
    // Tests fix the device's flags with their own state; null returns to the device services.
    void SetDeviceState(std::unique_ptr<IDeviceState> state);

    // Opens the project files in the project explorer (the desktop starts the program with the
    // project a user opened); one that cannot be opened is named in a box.
    void OpenProjectFiles(const std::vector<std::string>& files);

    // Exit status when start-up ends early (a second instance ends with 0).
    int GetStartExitStatus() const { return m_startExitStatus; }

    // The message boxes and dialogs of every window (the system's unless another was set).
    IDialogs& Dialogs() const override;
    void SetDialogs(IDialogs* dialogs) { m_dialogs = dialogs; }
    // The desktop the windows hand files and URLs to; null restores the program's own.
    IDesktop& Desktop() const override;
    void SetDesktop(IDesktop* desktop) { m_desktop = desktop; }

    // Test seams.
    void SetSpawnFunction(SpawnFunction spawn) { m_spawn = std::move(spawn); }
    // The command line the program was started with (argv[1...]).
    void SetCommandLine(std::vector<std::string> args) { m_args = std::move(args); }

private:
    class HookFilter;
    int RunHooks(wxEvent& event);
    bool RestartProgram();
    void OnMainFrameDestroyed();

    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<DeviceServices> m_devices;
    ShellDevice m_device;    // handed to the main frame
    SymbolLibrary m_symbols; // loaded at start-up, handed to the main frame
    std::unique_ptr<CThreadPoolEx> m_threadPool; // joined at exit
    std::thread m_warmUp; // what the first paint and the first open need, made beside the start
    std::unique_ptr<HookFilter> m_hook;
    mutable std::recursive_mutex m_appLock; // guards the hook registry
    std::map<void*, HookCallback> m_hooks;
    wxDocManager* m_docManager = nullptr;
    DocTemplates m_templates;
    CMainFrame* m_mainFrame = nullptr;
    int m_restartFlag = 0;
    int m_startExitStatus = -1;
    SpawnFunction m_spawn;
    IDialogs* m_dialogs = nullptr;
    std::unique_ptr<IDialogs> m_systemDialogs; // what a person sees, unless a test sets others
    IDesktop* m_desktop = nullptr;
    std::vector<std::string> m_args;
    bool m_exited = false;

    friend class CMainFrame;
};

// The program's one application object, or null before it exists (or under another host). For
// the program's entry and its tests: windows are handed what they need.
CvemtApp* GetApp();

// The stored profile (wx's file config "vemt" in the user's XDG config folder).
// Keys used: "ApplicationLook", the workspace layout below "Workspace/".
void InitProfile();
extern const char* const kWorkspaceGroup;
