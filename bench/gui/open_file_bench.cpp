// Micro-benchmark, not what a person waits for (bench/open_save_bench.cpp times that from
// outside, for both programs alike): opening a 10 MB GBK script and saving it after a
// one-character edit, the IDE's real shell started in this process, without its file dialog.
//
// The IDE opens through the document manager (as File > Open does after its dialog) until the
// code view is shown, has painted, and no event or idle work is left; it saves through its
// document (as File > Save does) until the same quiet returns.
//
// Counters: quobin_ms, the median. Run under a display (xvfb-run).
#include <benchmark/benchmark.h>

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

#include "app/main_frame.h"
#include "app/vemt_app.h"
#include "base/gbk.h"
#include "bench/gui/bench_editor.h"
#include "bench/gui/bench_support.h"
#include "editor/scintilla_doc.h"
#include "editor/scintilla_view.h"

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
    fs::path ideFile;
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

// --- side by side -----------------------------------------------------------------------------

bool Valid(const std::vector<double>& v) {
    return std::none_of(v.begin(), v.end(), [](double x) { return x < 0; });
}

void BM_MicroOpenGbk10MbInProcess(benchmark::State& state) {
    IdeOpenRun(); // fills the caches
    std::vector<double> ide;
    for (auto _ : state)
        for (int i = 0; i < kRuns; i++)
            ide.push_back(IdeOpenRun());
    if (!Valid(ide)) {
        state.SkipWithError("an open failed or never showed");
        return;
    }
    state.counters["quobin_ms"] = Median(ide);
}

void BM_MicroSaveGbk10MbInProcess(benchmark::State& state) {
    std::vector<double> ide;
    for (auto _ : state)
        for (int i = 0; i < kRuns; i++)
            ide.push_back(IdeSaveRun());
    if (!Valid(ide)) {
        state.SkipWithError("a save failed");
        return;
    }
    state.counters["quobin_ms"] = Median(ide);
}

BENCHMARK(BM_MicroOpenGbk10MbInProcess)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MicroSaveGbk10MbInProcess)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void PrepareFolder() {
    Setup& setup = TheSetup();
    setup.folder = bench_gui::TempFolder("quobin-open-bench");
    bench_gui::PrepareShellEnvironment(setup.folder);
    setup.gbk = bench_gui::GbkScript(kFileBytes);
    setup.ideFile = setup.folder / "big_ide.lua";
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
