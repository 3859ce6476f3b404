// A labelled in-process micro-benchmark: one page of a Chinese Lua script painted again, in the
// code editor with the program's styles and in wx's styled text control with its own. This paint
// is most of a document switch and of the first paint after an open (bench/open_save_bench times
// those from outside). Run under a display (xvfb-run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include "base/gbk.h"
#include "bench/gui/bench_editor.h"
#include "bench/gui/bench_support.h"
#include "editor/code_edit_ctrls.h"

namespace {

constexpr size_t kScriptBytes = 8 * 1024; // more lines than the page shows

wxFrame* TheFrame() {
    static wxFrame* frame = [] {
        auto* f = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1200, 800));
        f->Show();
        return f;
    }();
    return frame;
}

// Shows the control filling the frame and waits until the toolkit painted it once; false when
// it never was.
bool ShownAndPainted(wxWindow* control, int& paints) {
    control->Bind(wxEVT_PAINT, [&paints](wxPaintEvent& event) {
        ++paints;
        event.Skip();
    });
    control->SetSize(TheFrame()->GetClientSize());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (paints == 0 && std::chrono::steady_clock::now() < deadline) {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return paints > 0;
}

// Paints the whole control again each iteration; the paint count tells that each one happened.
void PaintPages(benchmark::State& state, wxWindow* control) {
    int paints = 0;
    if (!ShownAndPainted(control, paints)) {
        state.SkipWithError("the control was never painted");
        return;
    }
    const int before = paints;
    for (auto _ : state) {
        control->Refresh(false);
        control->Update();
    }
    if (paints - before != static_cast<int>(state.iterations()))
        state.SkipWithError("a paint did not happen");
}

void BM_MicroEditorPagePaint(benchmark::State& state) {
    auto* editor = new CLuaEditCtrl;
    editor->Create(TheFrame(), wxRect(0, 0, 400, 300));
    bench_gui::BenchView view;
    view.Attach(editor);
    editor->SetTextRaw(GbkToUtf8(bench_gui::GbkScript(kScriptBytes)).c_str());
    PaintPages(state, editor);
    state.counters["lines_shown"] = editor->LinesOnScreen();
    view.Attach(nullptr);
    editor->Destroy();
}

void BM_MicroPeerPagePaint(benchmark::State& state) {
    auto* ctrl = new wxStyledTextCtrl(TheFrame(), wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
    ctrl->SetLexer(wxSTC_LEX_LUA);
    ctrl->SetTextRaw(GbkToUtf8(bench_gui::GbkScript(kScriptBytes)).c_str());
    PaintPages(state, ctrl);
    state.counters["lines_shown"] = ctrl->LinesOnScreen();
    ctrl->Destroy();
}

} // namespace

BENCHMARK(BM_MicroEditorPagePaint)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_MicroPeerPagePaint)->Unit(benchmark::kMillisecond)->Iterations(100);

int main(int argc, char** argv) {
    return bench_gui::RunBenchmarksUnderWx(argc, argv, new wxApp, [] { TheFrame()->Destroy(); });
}
