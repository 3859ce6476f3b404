#include "app/vemt_app.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <wx/config.h>
#include <wx/docview.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "base/gbk.h"
#include "base/output_log.h"
#include "services/thread_pool.h"
#include "services/app_environment.h"
#include "services/process_locale.h"
#include "services/run_command.h"
#include "services/shell_util.h"
#include "app/doc_manager.h"
#include "app/main_frame.h"
#include "update/update_check.h"
#include "device/core/device_services.h"
#include "platform/core/single_instance.h"
#include "platform/dialogs.h"
#include "platform/ui_font.h"
#include "platform/ui_helpers.h"
#include "platform/web_view_life.h"
#include "platform/window_message.h"
#include "project/core/packer.h"
#include "project/core/project_file.h"
#include "project/file_view.h"

const char* const kWorkspaceGroup = "/Workspace";

namespace {

std::string ProfilePath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string folder =
        xdg && *xdg ? xdg
                    : std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/.config";
    return folder + "/vemt/vemt.conf";
}

// The project files among the command-line arguments, as absolute paths.
std::vector<std::string> ProjectFileArguments(const std::vector<std::string>& args) {
    const std::string extension = kProjectFileExtension;
    std::vector<std::string> files;
    for (const std::string& arg : args) {
        if (arg.size() <= extension.size() ||
            !wxString::FromUTF8(arg.substr(arg.size() - extension.size()))
                 .IsSameAs(extension, false))
            continue;
        if (arg[0] == '/') {
            files.push_back(arg);
            continue;
        }
        char folder[4096];
        if (::getcwd(folder, sizeof folder))
            files.push_back(std::string(folder) + "/" + arg);
    }
    return files;
}

std::string ExecutablePath() {
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    return std::string(buffer, static_cast<size_t>(length));
}

} // namespace

// Hands every event of the user-interface thread to the registered popups.
class CvemtApp::HookFilter : public wxEventFilter {
public:
    explicit HookFilter(CvemtApp* app) : m_app(app) {}
    int FilterEvent(wxEvent& event) override { return m_app->RunHooks(event); }

private:
    CvemtApp* m_app;
};

CvemtApp* GetApp() {
    return dynamic_cast<CvemtApp*>(wxTheApp);
}

void InitProfile() {
    std::string path = ProfilePath();
    wxFileName::Mkdir(wxFileName(wxString::FromUTF8(path)).GetPath(), 0700, wxPATH_MKDIR_FULL);
    auto* config = new wxFileConfig("vemt", wxEmptyString, wxString::FromUTF8(path), wxEmptyString,
                                    wxCONFIG_USE_LOCAL_FILE);
    delete wxConfigBase::Set(config);
}

CvemtApp::CvemtApp() : m_systemDialogs(MakeSystemDialogs()) {
    SetAppName("vemt");
}

IDesktop& CvemtApp::Desktop() const {
    return m_desktop ? *m_desktop : SystemDesktop();
}

IDialogs& CvemtApp::Dialogs() const {
    return m_dialogs ? *m_dialogs : *m_systemDialogs;
}

CvemtApp::~CvemtApp() {
    if (m_hook)
        wxEvtHandler::RemoveFilter(m_hook.get());
    if (m_warmUp.joinable()) // a start that failed after it began
        m_warmUp.join();
}

void CvemtApp::OnAssertFailure(const wxChar* file, int line, const wxChar* func,
                               const wxChar* cond, const wxChar* msg) {
    std::fprintf(stderr, "quobin: wx assertion \"%s\" failed in %s() at %s:%d: %s\n",
                 wxString(cond).utf8_string().c_str(), wxString(func).utf8_string().c_str(),
                 wxString(file).utf8_string().c_str(), line, wxString(msg).utf8_string().c_str());
}

void CvemtApp::SetDeviceState(std::unique_ptr<IDeviceState> state) {
    m_device.SetFixedState(std::move(state));
}

bool CvemtApp::InitInstance() {
    m_exited = false;
    m_restartFlag = 0;
    // Again here for an application object started without main() (the window tests); the
    // program's main() has set it before the toolkit started.
    SetProcessLocale();
    SetAppDisplayName("Quobin");
    if (m_args.empty() && argc > 1)
        for (int i = 1; i < argc; ++i)
            m_args.push_back(argv[i].utf8_string());
    wxInitAllImageHandlers();
    InitProfile();

    // One program per user: a second start asks the first to come forward, hands it the projects
    // it was asked to open, and ends.
    const std::vector<std::string> projects = ProjectFileArguments(m_args);
    m_instance = std::make_unique<SingleInstance>("quobin");
    SingleInstance::Result instance = m_instance->Acquire(projects);
    if (instance == SingleInstance::Result::OtherRaised ||
        instance == SingleInstance::Result::OtherRunning) {
        m_instance.reset();
        m_startExitStatus = 0;
        return false;
    }

    const char* programDir = std::getenv("QUOBIN_PROGRAM_DIR");
    AppEnvironmentStatus environment = InitAppEnvironment(programDir ? programDir : "");
    m_symbols.LoadBuiltinSymbols(); // the last step of the environment: the library's prefix tree
    if (!m_threadPool)
        m_threadPool = std::make_unique<CThreadPoolEx>();
    // Beside the window thread, while it builds the main window: the first paint of a tree would
    // load the SVG library for the expanders, the first script opened would build the tables.
    if (!m_warmUp.joinable())
        m_warmUp = std::thread([] {
            PrepareSymbolicIconLoader();
            PrepareGbkTables();
        });
    InitUiFont();
    // After the environment: the adb driver finds adb beside the program.
    m_device.SetServices(nullptr);
    m_devices.reset(); // a start without an exit before: the old services go first
    m_devices = std::make_unique<DeviceServices>(
        AdbOptions(), nullptr, PackFunctions{PackProject, BuildUiPreviewZip, g_pPackLock});
    m_device.SetServices(m_devices.get());

    m_docManager = new CDocManager([this]() -> IDialogs& { return Dialogs(); });
    m_docManager->SetMaxDocsOpen(1000);
    m_templates = RegisterDocTemplates(m_docManager);

    m_mainFrame = new CMainFrame(m_docManager, m_device, m_symbols, this);
    m_templates.SetShell(m_mainFrame);
    if (!m_mainFrame->Init()) {
        m_templates.SetShell(nullptr);
        m_mainFrame->Destroy();
        m_mainFrame = nullptr;
        return false;
    }
    // The class library's texts show in its dialogs, none of which the start shows.
    m_mainFrame->AfterFirstPaint([] { LoadClassLibraryTranslations(); });
    SetTopWindow(m_mainFrame);
    m_mainFrame->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetEventObject() == m_mainFrame)
            OnMainFrameDestroyed();
    });
    // Before the window is shown, which paints them with it.
    if (!environment.message.empty())
        PrintToLog("%s", environment.message.c_str());
    PrintToLog("欢迎使用Quobin");
    m_mainFrame->Show(true);

    m_hook = std::make_unique<HookFilter>(this);
    wxEvtHandler::AddFilter(m_hook.get());

    std::weak_ptr<MessageTarget> target = m_mainFrame->GetMessageTarget();
    m_instance->SetRaiseCallback([target](const std::vector<std::string>& files) {
        PostToWindow(target.lock(), [files] {
            if (CvemtApp* app = GetApp())
                if (CMainFrame* frame = app->GetMainFrame()) {
                    frame->BringToFront();
                    app->OpenProjectFiles(files);
                }
        });
    });

    // Project files on the command line open; other file names open nothing.
    OpenProjectFiles(projects);
    return true;
}

void CvemtApp::OpenProjectFiles(const std::vector<std::string>& files) {
    CFileView* view = m_mainFrame ? m_mainFrame->GetFileView() : nullptr;
    if (!view)
        return;
    // A project that cannot open says why itself, naming the file.
    for (const std::string& file : files)
        view->OpenProject(file, true);
}

void CvemtApp::OnMainFrameDestroyed() {
    // A run's log must not reach the window that went.
    if (m_devices)
        m_devices->Scripts().ForgetListener(m_mainFrame);
    // Closing the frame cleared the document manager, templates included.
    m_templates = DocTemplates();
    m_mainFrame = nullptr;
}

int CvemtApp::OnExit() {
    int status = ExitInstance();
    // No event is dispatched any more: WebKit can no longer reach the parked views.
    DestroyParkedWebViews();
    return status;
}

int CvemtApp::ExitInstance() {
    if (m_exited)
        return 0;
    m_exited = true;
    // Every device thread stopped and joined; a connected device or a running script cuts short.
    m_device.SetServices(nullptr);
    m_devices.reset();
    m_threadPool.reset();
    if (m_warmUp.joinable())
        m_warmUp.join();
    if (m_hook) {
        wxEvtHandler::RemoveFilter(m_hook.get());
        m_hook.reset();
    }
    {
        std::lock_guard<std::recursive_mutex> guard(m_appLock);
        m_hooks.clear();
    }
    delete m_docManager;
    m_docManager = nullptr;
    if (m_restartFlag) {
        if (wxConfigBase* config = wxConfigBase::Get(false)) {
            config->DeleteGroup(kWorkspaceGroup);
            config->Flush();
        }
        RestartProgram();
    }
    if (wxConfigBase* config = wxConfigBase::Get(false))
        config->Flush();
    if (m_instance)
        m_instance->Release();
    return 0;
}

bool CvemtApp::RestartProgram() {
    std::string path = ExecutablePath();
    // The new program must find the single-instance lock free.
    if (m_instance)
        m_instance->Release();
    bool started = false;
    if (!path.empty())
        started = m_spawn ? m_spawn(path, m_args) : SpawnDetached(path, m_args);
    if (!started)
        Dialogs().MessageBox("无法重新启动程序：" + (path.empty() ? std::string("quobin") : path),
                             wxOK | wxICON_ERROR);
    return started;
}

void CvemtApp::ResetLayout() {
    if (Dialogs().MessageBox("重置窗口布局会重新启动软件，确定重置吗?",
                             wxYES_NO | wxICON_QUESTION) != wxYES)
        return;
    m_restartFlag = 1;
    if (m_mainFrame)
        m_mainFrame->Close();
}

void CvemtApp::RegisterPopup(void* popup, HookCallback callback) {
    std::lock_guard<std::recursive_mutex> guard(m_appLock);
    m_hooks.emplace(popup, std::move(callback));
}

void CvemtApp::UnregisterPopup(void* popup) {
    std::lock_guard<std::recursive_mutex> guard(m_appLock);
    m_hooks.erase(popup);
}

size_t CvemtApp::HookCount() const {
    std::lock_guard<std::recursive_mutex> guard(m_appLock);
    return m_hooks.size();
}

int CvemtApp::RunHooks(wxEvent& event) {
    std::lock_guard<std::recursive_mutex> guard(m_appLock);
    if (m_hooks.empty())
        return wxEventFilter::Event_Skip;
    // Every callback sees the event, in the registry's order; one may unregister itself (or
    // another) while it runs.
    std::vector<void*> keys;
    keys.reserve(m_hooks.size());
    for (const auto& entry : m_hooks)
        keys.push_back(entry.first);
    for (void* key : keys) {
        auto it = m_hooks.find(key);
        if (it == m_hooks.end())
            continue;
        HookCallback callback = it->second;
        callback(key, event);
    }
    return wxEventFilter::Event_Skip;
}
