// The output pane under a flood of log lines from a worker, against a bare program that appends
// the same lines to the same kind of control; and start-up to the first shown frame against a
// bare wxAUI frame.
//
// Counters: lines_per_s, rss_growth_mb (resident memory after minus before), timer_late_ms (the
// worst lateness of a 10 ms UI timer while the lines come in).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <wx/app.h>
#include <wx/aui/framemanager.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "app/base/output_log.h"
#include "app/main_frame.h"
#include "app/output_wnd.h"
#include "app/vemt_app.h"
#include "tests/support/recording_dialogs.h"

namespace {

// The program's message boxes and dialogs, answered without a person.
// As before, a yes/no question is not answered yes.
RecordingDialogs& QuietDialogs() {
    static RecordingDialogs dialogs;
    dialogs.SetYesNoDefault(wxNO);
    return dialogs;
}

using Clock = std::chrono::steady_clock;
constexpr int kLines = 200000;

double RssMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Runs the UI thread's events until done() or the time is up.
template <typename Done> void RunLoopUntil(Done done, int timeoutMs = 120000) {
    wxEventLoop loop;
    wxEventLoopActivator activate(&loop);
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && Clock::now() < end) {
        while (loop.Pending())
            loop.Dispatch();
        wxTheApp->ProcessPendingEvents();
        if (!loop.Pending())
            wxTheApp->ProcessIdle();
    }
}

// A 10 ms timer that records how late it fires at worst.
class LatenessProbe : public wxTimer {
public:
    LatenessProbe() {
        Start(10);
        m_last = Clock::now();
    }
    void Notify() override {
        auto now = Clock::now();
        double late = std::chrono::duration<double, std::milli>(now - m_last).count() - 10.0;
        if (late > m_worst)
            m_worst = late;
        m_last = now;
    }
    // The worst lateness, counting the wait since the last firing (a timer starved to the end
    // never fires at all).
    double Worst() {
        Notify();
        return m_worst;
    }

private:
    Clock::time_point m_last;
    double m_worst = 0;
};

std::string TempFolder() {
    char pattern[] = "/tmp/quobin-bench-XXXXXX";
    return mkdtemp(pattern) ? pattern : "/tmp";
}

void PrepareEnvironment(const std::string& folder) {
    std::filesystem::create_directories(folder + "/program");
    std::filesystem::create_directories(folder + "/runtime");
    std::filesystem::permissions(folder + "/runtime", std::filesystem::perms::owner_all);
    setenv("QUOBIN_PROGRAM_DIR", (folder + "/program").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder + "/runtime").c_str(), 1);
}

CMainFrame* StartShell() {
    CvemtApp* app = GetApp();
    if (app)
        app->SetDialogs(&QuietDialogs()); // every box answered at once
    if (!app || !app->InitInstance())
        return nullptr;
    RunLoopUntil([&] { return app->GetMainFrame()->IsShownOnScreen(); }, 5000);
    return app->GetMainFrame();
}

void StopShell() {
    CvemtApp* app = GetApp();
    if (app->GetMainFrame())
        app->GetMainFrame()->Close(true);
    RunLoopUntil([&] { return app->GetMainFrame() == nullptr; }, 5000);
    app->ExitInstance();
}

void Report(benchmark::State& state, double seconds, double rssBefore, double late) {
    state.SetIterationTime(seconds);
    state.counters["lines_per_s"] = kLines / seconds;
    state.counters["rss_growth_mb"] = RssMb() - rssBefore;
    state.counters["timer_late_ms"] = late;
}

void BM_OutputPaneFromWorker(benchmark::State& state) {
    for (auto _ : state) {
        CMainFrame* frame = StartShell();
        if (!frame) {
            state.SkipWithError("start-up failed");
            return;
        }
        CLogView* log = frame->GetOutputWnd()->GetLogView();
        log->Clear();
        double rssBefore = RssMb();
        LatenessProbe probe;
        std::atomic<bool> done{false};
        auto start = Clock::now();
        std::thread worker([&] {
            for (int i = 0; i < kLines; ++i)
                PrintToLog("worker line %d with some ordinary text after it", i);
            done = true;
        });
        RunLoopUntil([&] { return done.load(); });
        worker.join();
        log->Flush();
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        Report(state, seconds, rssBefore, probe.Worst());
        if (log->GetLineCount() < kLines)
            state.SkipWithError("lines missing");
        StopShell();
    }
}

// The peer: a bare frame with the same control; the worker queues each line to the UI thread
// without waiting and the UI thread appends it at once.
void BM_BareAppendFromWorker(benchmark::State& state) {
    for (auto _ : state) {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bare", wxDefaultPosition, wxSize(1200, 800));
        auto* control = new wxStyledTextCtrl(frame, wxID_ANY);
        frame->Show();
        RunLoopUntil([&] { return frame->IsShownOnScreen(); }, 5000);
        double rssBefore = RssMb();
        LatenessProbe probe;
        std::atomic<int> appended{0};
        auto start = Clock::now();
        std::thread worker([&] {
            char line[128];
            for (int i = 0; i < kLines; ++i) {
                std::snprintf(
                    line, sizeof line,
                    "[2026:01:01-00:00:00] worker line %d with some ordinary text after it\n", i);
                std::string text = line;
                wxTheApp->CallAfter([&, text] {
                    control->AppendText(wxString::FromUTF8(text));
                    control->GotoPos(control->GetLength());
                    ++appended;
                });
            }
        });
        RunLoopUntil([&] { return appended.load() == kLines; });
        worker.join();
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        Report(state, seconds, rssBefore, probe.Worst());
        frame->Destroy();
        RunLoopUntil([] { return true; }, 100);
    }
}

void BM_StartUpShell(benchmark::State& state) {
    for (auto _ : state) {
        auto start = Clock::now();
        if (!StartShell()) {
            state.SkipWithError("start-up failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        StopShell();
    }
}

void BM_StartUpBareAuiFrame(benchmark::State& state) {
    for (auto _ : state) {
        auto start = Clock::now();
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bare", wxDefaultPosition, wxSize(1280, 860));
        auto* manager = new wxAuiManager(frame);
        auto* centre =
            new wxTextCtrl(frame, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
        auto* bottom =
            new wxTextCtrl(frame, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
        manager->AddPane(centre, wxAuiPaneInfo().CenterPane());
        manager->AddPane(bottom, wxAuiPaneInfo().Bottom().Caption("output"));
        manager->Update();
        frame->Show();
        RunLoopUntil([&] { return frame->IsShownOnScreen(); }, 5000);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        manager->UnInit();
        delete manager;
        frame->Destroy();
        RunLoopUntil([] { return true; }, 50);
    }
}

BENCHMARK(BM_OutputPaneFromWorker)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareAppendFromWorker)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpShell)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpBareAuiFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string folder = TempFolder();
    PrepareEnvironment(folder);
    wxApp::SetInstance(new CvemtApp);
    if (!wxEntryStart(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    std::filesystem::remove_all(folder);
    return 0;
}
