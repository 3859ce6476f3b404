// Micro-benchmark, not what a person waits for (bench/open_save_bench.cpp times that from
// outside, for both programs alike): opening a 10 MB GBK script and saving it after a
// one-character edit, the IDE's real shell started in this process, without its file dialog.
//
// The IDE opens through the document manager (as File > Open does after its dialog) until the
// code view is shown, has painted, and no event or idle work is left; it saves through its
// document (as File > Save does) until the same quiet returns.
// Geany is timed from outside: from spawning `geany FILE` until its top-level window is shown
// with a title naming the file, minus the median start without a file; its save from Ctrl+S
// (sent once a typed character has marked the document modified) until the file's time stamp
// changed and the title lost its modified mark.
//
// Counters: medians in ms for both programs and ratio (the IDE's over Geany's). Run under a
// display (xvfb-run).
#include <benchmark/benchmark.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/docview.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include "base/gbk.h"
#include "app/main_frame.h"
#include "app/vemt_app.h"
#include "bench/gui/bench_editor.h"
#include "bench/gui/bench_support.h"
#include "editor/scintilla_doc.h"
#include "editor/scintilla_view.h"

extern char** environ;

namespace {

using bench_gui::Clock;
namespace fs = std::filesystem;

constexpr size_t kFileBytes = 10 * 1024 * 1024;
constexpr int kRuns = 5;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// --- the file ---------------------------------------------------------------------------------

struct Setup {
    fs::path folder;
    std::string gbk; // the file's bytes
    fs::path ideFile, geanyFile;
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

void Rewrite(const fs::path& path) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << TheSetup().gbk;
}

// --- the IDE, in this process -----------------------------------------------------------------

// Remembers which windows painted.
class PaintWatch : public wxEventFilter {
public:
    PaintWatch() { wxEvtHandler::AddFilter(this); }
    ~PaintWatch() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() == wxEVT_PAINT)
            m_painted.insert(event.GetEventObject());
        return Event_Skip;
    }
    bool Painted(wxObject* window) const { return m_painted.count(window) != 0; }

private:
    std::set<wxObject*> m_painted;
};

// Runs the UI thread's events until done() holds with no event or idle work left.
bool RunUntilQuiet(const std::function<bool()>& done, int timeoutMs = 60000) {
    wxEventLoop* loop = static_cast<wxEventLoop*>(wxEventLoopBase::GetActive());
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
        while (loop->Pending())
            loop->Dispatch();
        wxTheApp->ProcessPendingEvents();
        bool moreIdle = wxTheApp->ProcessIdle();
        if (!moreIdle && !loop->Pending() && !wxTheApp->HasPendingEvents() && done())
            return true;
    }
    return false;
}

CMainFrame* StartShell() {
    return bench_gui::StartShell([](auto done, int ms) { RunUntilQuiet(done, ms); }, 10000);
}

void StopShell() {
    bench_gui::StopShell([](auto done, int ms) { RunUntilQuiet(done, ms); });
}

CScintillaDoc* IdeOpen(const fs::path& file) {
    wxDocManager* manager = wxDocManager::GetDocumentManager();
    wxDocument* doc = manager->CreateDocument(wxString::FromUTF8(file.string()), wxDOC_SILENT);
    return dynamic_cast<CScintillaDoc*>(doc);
}

// Milliseconds from the open until the view is shown and painted with nothing left to do;
// negative on failure. The document stays open.
double IdeOpenOnce(CScintillaDoc** opened) {
    Rewrite(TheSetup().ideFile);
    PaintWatch paints;
    auto start = Clock::now();
    CScintillaDoc* doc = IdeOpen(TheSetup().ideFile);
    CScintillaView* view = doc ? doc->GetEditorView() : nullptr;
    if (!view || !view->GetEditor())
        return -1;
    CScintillaCtrl* editor = view->GetEditor();
    if (!RunUntilQuiet([&] { return editor->IsShownOnScreen() && paints.Painted(editor); }))
        return -1;
    double ms = MsSince(start);
    *opened = doc;
    return editor->GetLength() > static_cast<int>(kFileBytes) ? ms : -1;
}

void IdeClose(CScintillaDoc* doc) {
    if (doc)
        wxDocManager::GetDocumentManager()->CloseDocument(doc, true);
    RunUntilQuiet([] { return true; });
}

double IdeOpenRun() {
    CScintillaDoc* doc = nullptr;
    double ms = IdeOpenOnce(&doc);
    IdeClose(doc);
    return ms;
}

double IdeSaveRun() {
    CScintillaDoc* doc = nullptr;
    if (IdeOpenOnce(&doc) < 0)
        return -1;
    doc->GetEditorView()->GetEditor()->InsertText(0, "x");
    RunUntilQuiet([] { return true; });
    auto start = Clock::now();
    bool saved = doc->Save();
    RunUntilQuiet([] { return true; });
    double ms = MsSince(start);
    IdeClose(doc);
    return saved && fs::file_size(TheSetup().ideFile) == TheSetup().gbk.size() + 1 ? ms : -1;
}

// --- Geany, from outside ----------------------------------------------------------------------

struct XState {
    Display* display = nullptr;
    Atom pid = 0, name = 0, utf8 = 0;
};

int IgnoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

XState& X() {
    static XState x = [] {
        XState s;
        s.display = XOpenDisplay(nullptr);
        if (s.display) {
            XSetErrorHandler(IgnoreXErrors);
            s.pid = XInternAtom(s.display, "_NET_WM_PID", False);
            s.name = XInternAtom(s.display, "_NET_WM_NAME", False);
            s.utf8 = XInternAtom(s.display, "UTF8_STRING", False);
        }
        return s;
    }();
    return x;
}

bool WindowPid(Window window, pid_t* pid) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool ok = XGetWindowProperty(X().display, window, X().pid, 0, 1, False, XA_CARDINAL, &type,
                                 &format, &count, &after, &data) == Success &&
              data && count == 1 && format == 32;
    if (ok)
        *pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return ok;
}

std::string WindowTitle(Window window) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(X().display, window, X().name, 0, 1024, False, X().utf8, &type, &format,
                           &count, &after, &data) == Success &&
        data)
        title.assign(reinterpret_cast<char*>(data), count);
    if (data)
        XFree(data);
    return title;
}

// The shown top-level window of the process whose title satisfies wanted; 0 when none.
Window FindWindow(pid_t pid, const std::function<bool(const std::string&)>& wanted) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(X().display, DefaultRootWindow(X().display), &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; i++) {
        pid_t owner = 0;
        XWindowAttributes attributes;
        if (WindowPid(children[i], &owner) && owner == pid &&
            XGetWindowAttributes(X().display, children[i], &attributes) &&
            attributes.map_state == IsViewable && attributes.width > 200 &&
            wanted(WindowTitle(children[i])))
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

std::vector<std::string> GeanyEnvironment() {
    const fs::path home = TheSetup().folder / "geany-home";
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) {
        std::string entry = *e;
        if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    env.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
    env.push_back("XDG_RUNTIME_DIR=" + (home / "run").string());
    return env;
}

// Geany's own profile: no session to restore, and GBK for files that are not Unicode.
void PrepareGeany() {
    const fs::path home = TheSetup().folder / "geany-home";
    for (const char* sub : {"config", "cache", "run", "profile"})
        fs::create_directories(home / sub);
    fs::permissions(home / "run", fs::perms::owner_all);
    std::ofstream(home / "profile" / "geany.conf") << "[geany]\n"
                                                      "pref_main_load_session=false\n"
                                                      "pref_main_save_winpos=false\n"
                                                      "pref_editor_default_open_encoding=GBK\n";
}

pid_t Spawn(std::vector<std::string> args, std::vector<std::string> env) {
    std::vector<char*> argv = Pointers(args), envp = Pointers(env);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return pid;
}

void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    auto killBy = Clock::now() + std::chrono::seconds(3);
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (Clock::now() > killBy) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Polls until found() gives a window; 0 when the time is up or the process ended.
Window WaitForWindow(pid_t pid, const std::function<Window()>& found, int timeoutMs = 30000) {
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
        if (Window window = found())
            return window;
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

pid_t StartGeany(const fs::path* file) {
    std::vector<std::string> args = {"/usr/bin/geany", "--new-instance", "--no-session", "-c",
                                     (TheSetup().folder / "geany-home" / "profile").string()};
    if (file)
        args.push_back(file->string());
    return Spawn(args, GeanyEnvironment());
}

// Milliseconds from spawn until the window shows the file (or, without one, any title).
double GeanyStartRun(bool withFile) {
    const fs::path& file = TheSetup().geanyFile;
    Rewrite(file);
    const std::string name = file.filename().string();
    auto start = Clock::now();
    pid_t pid = StartGeany(withFile ? &file : nullptr);
    if (pid < 0)
        return -1;
    Window window = WaitForWindow(pid, [&] {
        return FindWindow(pid, [&](const std::string& title) {
            return withFile ? Contains(title, name) : Contains(title, "Geany");
        });
    });
    double ms = MsSince(start);
    Stop(pid);
    return window ? ms : -1;
}

bool RunTool(std::vector<std::string> args) {
    pid_t pid = Spawn(args, GeanyEnvironment());
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

timespec ModifiedTime(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mtim;
}

double GeanySaveRun() {
    const fs::path& file = TheSetup().geanyFile;
    Rewrite(file);
    const std::string name = file.filename().string();
    pid_t pid = StartGeany(&file);
    auto titled = [&](bool modified) {
        return [&, modified] {
            return FindWindow(pid, [&](const std::string& title) {
                return Contains(title, name) && (title[0] == '*') == modified;
            });
        };
    };
    Window window = WaitForWindow(pid, titled(false));
    double ms = -1;
    const std::string id = std::to_string(window);
    if (window && RunTool({"/usr/bin/xdotool", "windowfocus", "--sync", id}) &&
        RunTool({"/usr/bin/xdotool", "key", "x"}) && WaitForWindow(pid, titled(true))) {
        timespec before = ModifiedTime(file);
        if (RunTool({"/usr/bin/xdotool", "key", "ctrl+s"})) {
            // Timed from the moment the keys are in, which leaves the tool's own start out.
            auto start = Clock::now();
            bool saved = false;
            while (!saved && MsSince(start) < 30000) {
                timespec now = ModifiedTime(file);
                saved = (now.tv_sec != before.tv_sec || now.tv_nsec != before.tv_nsec) &&
                        FindWindow(pid, [&](const std::string& title) {
                            return Contains(title, name) && title[0] != '*';
                        });
                if (!saved)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            ms = saved ? MsSince(start) : -1;
        }
    }
    Stop(pid);
    return ms;
}

// --- side by side -----------------------------------------------------------------------------

bool Valid(const std::vector<double>& v) {
    return std::none_of(v.begin(), v.end(), [](double x) { return x < 0; });
}

void BM_MicroOpenGbk10MbInProcess(benchmark::State& state) {
    if (!X().display || !fs::exists("/usr/bin/geany")) {
        state.SkipWithError("needs an X display and /usr/bin/geany");
        return;
    }
    // Unmeasured first runs fill the caches.
    IdeOpenRun();
    GeanyStartRun(true);
    GeanyStartRun(false);
    std::vector<double> ide, geanyWithFile, geanyBare;
    for (auto _ : state) {
        for (int i = 0; i < kRuns; i++) {
            ide.push_back(IdeOpenRun());
            geanyWithFile.push_back(GeanyStartRun(true));
            geanyBare.push_back(GeanyStartRun(false));
        }
    }
    if (!Valid(ide) || !Valid(geanyWithFile) || !Valid(geanyBare)) {
        state.SkipWithError("an open failed or never showed");
        return;
    }
    double geany = Median(geanyWithFile) - Median(geanyBare);
    state.counters["quobin_ms"] = Median(ide);
    state.counters["geany_ms"] = geany;
    state.counters["geany_start_ms"] = Median(geanyBare);
    state.counters["ratio"] = Median(ide) / geany;
}

void BM_MicroSaveGbk10MbInProcess(benchmark::State& state) {
    if (!X().display || !fs::exists("/usr/bin/geany") || !fs::exists("/usr/bin/xdotool")) {
        state.SkipWithError("needs an X display, /usr/bin/geany and /usr/bin/xdotool");
        return;
    }
    std::vector<double> ide, geany;
    for (auto _ : state) {
        for (int i = 0; i < kRuns; i++) {
            ide.push_back(IdeSaveRun());
            geany.push_back(GeanySaveRun());
        }
    }
    if (!Valid(ide) || !Valid(geany)) {
        state.SkipWithError("a save failed");
        return;
    }
    state.counters["quobin_ms"] = Median(ide);
    state.counters["geany_ms"] = Median(geany);
    state.counters["ratio"] = Median(ide) / Median(geany);
}

BENCHMARK(BM_MicroOpenGbk10MbInProcess)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MicroSaveGbk10MbInProcess)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrepareFolder() {
    Setup& setup = TheSetup();
    setup.folder = bench_gui::TempFolder("quobin-open-bench");
    bench_gui::PrepareShellEnvironment(setup.folder);
    setup.gbk = bench_gui::GbkScript(kFileBytes);
    setup.ideFile = setup.folder / "big_ide.lua";
    setup.geanyFile = setup.folder / "big_geany.lua";
    PrepareGeany();
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    PrepareFolder();
    wxApp::SetInstance(new CvemtApp);
    if (!wxEntryStart(argc, argv))
        return 2;
    int status = 0;
    {
        wxEventLoop loop;
        wxEventLoopActivator activate(&loop);
        if (StartShell()) {
            benchmark::RunSpecifiedBenchmarks();
            StopShell();
        } else {
            status = 1;
        }
    }
    benchmark::Shutdown();
    wxEntryCleanup();
    fs::remove_all(TheSetup().folder);
    return status;
}
