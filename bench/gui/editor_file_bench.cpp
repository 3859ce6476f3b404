// Opening and saving a 10 MB GBK script in the code editor, against wx's own styled text control
// loading and saving the file's UTF-8 twin. Goal: at most 1.5x the peer's time, and the editor's
// memory growth at most 3x the file's size. Run under a display (xvfb-run).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/stc/stc.h>

#include "base/gbk.h"
#include "bench/gui/bench_editor.h"
#include "bench/gui/bench_support.h"
#include "editor/code_edit_ctrls.h"

namespace {

using bench_gui::BenchView;
using bench_gui::RssBytes;

constexpr size_t kFileBytes = 10 * 1024 * 1024;

struct Files {
    std::string gbk;
    std::string utf8;
    std::string out;
    size_t gbkBytes = 0;
};

const Files& TheFiles() {
    static Files files = [] {
        Files f;
        auto dir = std::filesystem::temp_directory_path() / "quobin_editor_bench";
        std::filesystem::create_directories(dir);
        f.gbk = (dir / "big.lua").string();
        f.utf8 = (dir / "big_utf8.lua").string();
        f.out = (dir / "out.lua").string();
        std::string gbk = bench_gui::GbkScript(kFileBytes);
        std::ofstream(f.gbk, std::ios::binary) << gbk;
        std::ofstream(f.utf8, std::ios::binary) << GbkToUtf8(gbk);
        f.gbkBytes = gbk.size();
        return f;
    }();
    return files;
}

// Bytes malloc holds for the program (freed memory the allocator keeps is not counted).
long LiveHeapBytes() {
    struct mallinfo2 info = mallinfo2();
    return static_cast<long>(info.uordblks + info.hblkhd);
}

// What loading a file added to resident memory and to the live heap, measured after the first
// load (what the file costs, not the control itself).
class LoadCost {
public:
    LoadCost() {
        malloc_trim(0);
        m_rssBefore = RssBytes();
        m_liveBefore = LiveHeapBytes();
    }
    void Loaded() {
        if (m_growth != 0)
            return;
        m_growth = RssBytes() - m_rssBefore;
        m_live = LiveHeapBytes() - m_liveBefore;
    }
    void Report(benchmark::State& state, size_t fileBytes) const {
        state.counters["rss_per_file_byte"] = static_cast<double>(m_growth) / fileBytes;
        state.counters["heap_per_file_byte"] = static_cast<double>(m_live) / fileBytes;
    }

private:
    long m_rssBefore = 0;
    long m_liveBefore = 0;
    long m_growth = 0;
    long m_live = 0;
};

wxFrame* TheFrame() {
    static wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "bench");
    return frame;
}

void BM_EditorOpenGbk(benchmark::State& state) {
    const Files& files = TheFiles();
    auto* editor = new CLuaEditCtrl;
    editor->Create(TheFrame(), wxRect(0, 0, 400, 300));
    BenchView view;
    view.Attach(editor);
    LoadCost cost;
    for (auto _ : state) {
        std::string error;
        if (!view.LoadDocumentFile(files.gbk, &error))
            state.SkipWithError(error.c_str());
        cost.Loaded();
    }
    cost.Report(state, files.gbkBytes);
    state.counters["utf8_per_file_byte"] =
        static_cast<double>(editor->GetLength()) / files.gbkBytes;
    state.counters["lines"] = editor->GetLineCount();
    view.Attach(nullptr);
    editor->Destroy();
}

void BM_PeerOpenUtf8(benchmark::State& state) {
    const Files& files = TheFiles();
    auto* ctrl = new wxStyledTextCtrl(TheFrame(), wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
    LoadCost cost;
    for (auto _ : state) {
        if (!ctrl->LoadFile(wxString::FromUTF8(files.utf8)))
            state.SkipWithError("LoadFile failed");
        cost.Loaded();
    }
    cost.Report(state, files.gbkBytes);
    ctrl->Destroy();
}

void BM_EditorSaveGbk(benchmark::State& state) {
    const Files& files = TheFiles();
    auto* editor = new CLuaEditCtrl;
    editor->Create(TheFrame(), wxRect(0, 0, 400, 300));
    BenchView view;
    view.Attach(editor);
    std::string error;
    std::string unheld;
    view.LoadDocumentFile(files.gbk, &error);
    for (auto _ : state)
        if (!view.SaveDocumentFile(files.out, &error, &unheld))
            state.SkipWithError(error.c_str());
    view.Attach(nullptr);
    editor->Destroy();
}

void BM_PeerSaveUtf8(benchmark::State& state) {
    const Files& files = TheFiles();
    auto* ctrl = new wxStyledTextCtrl(TheFrame(), wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
    ctrl->LoadFile(wxString::FromUTF8(files.utf8));
    for (auto _ : state)
        if (!ctrl->SaveFile(wxString::FromUTF8(files.out)))
            state.SkipWithError("SaveFile failed");
    ctrl->Destroy();
}

} // namespace

BENCHMARK(BM_EditorOpenGbk)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PeerOpenUtf8)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EditorSaveGbk)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PeerSaveUtf8)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    return bench_gui::RunBenchmarksUnderWx(argc, argv, new wxApp, [] { TheFrame()->Destroy(); });
}
