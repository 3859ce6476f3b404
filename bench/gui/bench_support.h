#pragma once

// What the window benchmarks share: running Google Benchmark inside wx, the program's main frame
// started and ended with every box answered, a private set of folders for the program, resident
// memory and the event loop's lateness.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/timer.h>

#include "app/main_frame.h"
#include "app/vemt_app.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/shell_environment.h"

namespace bench_gui {

using Clock = std::chrono::steady_clock;

// Sets wx up with the application object given, runs the benchmarks named on the command line,
// calls beforeCleanup (windows the benchmarks kept) and takes wx down again.
inline int RunBenchmarksUnderWx(int argc, char** argv, wxApp* app,
                                const std::function<void()>& beforeCleanup = {}) {
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(app);
    if (!wxEntryStart(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeCleanup)
        beforeCleanup();
    wxEntryCleanup();
    return 0;
}

// The program's message boxes and dialogs, answered without a person.
// As before, a yes/no question is not answered yes.
inline RecordingDialogs& QuietDialogs() {
    static RecordingDialogs dialogs;
    dialogs.SetYesNoDefault(wxNO);
    return dialogs;
}

// A fresh folder below /tmp; /tmp/<prefix> when none can be made.
inline std::string TempFolder(const std::string& prefix = "quobin-bench") {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : "/tmp/" + prefix;
}

using testing_support::PrepareShellEnvironment;

// Starts the program's main frame, every box answered at once, and lets runUntil(done, ms) run
// the events until it shows; null when the start failed.
template <typename RunUntil> CMainFrame* StartShell(RunUntil runUntil, int timeoutMs) {
    CvemtApp* app = GetApp();
    if (app)
        app->SetDialogs(&QuietDialogs());
    if (!app || !app->InitInstance())
        return nullptr;
    runUntil([&] { return app->GetMainFrame()->IsShownOnScreen(); }, timeoutMs);
    return app->GetMainFrame();
}

// Closes the main frame, lets runUntil(done, ms) run the events until it is gone, and ends the
// program's instance.
template <typename RunUntil> void StopShell(RunUntil runUntil) {
    CvemtApp* app = GetApp();
    if (app->GetMainFrame())
        app->GetMainFrame()->Close(true);
    runUntil([&] { return app->GetMainFrame() == nullptr; }, 5000);
    app->ExitInstance();
}

inline long RssBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * ::sysconf(_SC_PAGESIZE);
}

// A 10 ms timer that records how late it fires at worst: the longest the loop was held up.
class LatenessProbe : public wxTimer {
public:
    LatenessProbe() {
        Start(10);
        m_last = Clock::now();
    }
    void Notify() override {
        auto now = Clock::now();
        m_worst = std::max(m_worst,
                           std::chrono::duration<double, std::milli>(now - m_last).count() - 10.0);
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

} // namespace bench_gui
