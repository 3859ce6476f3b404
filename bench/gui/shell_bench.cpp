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

#include "base/output_log.h"
#include "app/main_frame.h"
#include "app/output_wnd.h"
#include "app/vemt_app.h"
#include "bench/gui/bench_support.h"

namespace {

using bench_gui::Clock;
using bench_gui::LatenessProbe;
constexpr int kLines = 200000;

double RssMb() {
    return static_cast<double>(bench_gui::RssBytes()) / (1024.0 * 1024.0);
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

CMainFrame* StartShell() {
    return bench_gui::StartShell([](auto done, int ms) { RunLoopUntil(done, ms); }, 5000);
}

void StopShell() {
    bench_gui::StopShell([](auto done, int ms) { RunLoopUntil(done, ms); });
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
    std::string folder = bench_gui::TempFolder();
    bench_gui::PrepareShellEnvironment(folder);
    int status = bench_gui::RunBenchmarksUnderWx(argc, argv, new CvemtApp);
    std::filesystem::remove_all(folder);
    return status;
}
