// Opening and saving odd files in the code editor: a 5 MB script of one line and a 200 KB binary
// file (saved after a one-character edit), against wx's own styled text control loading and
// saving each file's UTF-8 twin. Both controls are shown and painted, since a long line costs
// most when it is laid out. Goal: at most 1.5x the peer's time. Run under a display (xvfb-run).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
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

struct OddFile {
    std::string native; // the bytes the editor opens (GBK or anything)
    std::string utf8;   // the same text as UTF-8, for the peer
    std::string out;
};

std::filesystem::path BenchDir() {
    auto dir = std::filesystem::temp_directory_path() / "quobin_odd_file_bench";
    std::filesystem::create_directories(dir);
    return dir;
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

OddFile MakeFile(const std::string& name, const std::string& bytes) {
    OddFile file;
    file.native = (BenchDir() / name).string();
    file.utf8 = (BenchDir() / ("utf8_" + name)).string();
    file.out = (BenchDir() / ("out_" + name)).string();
    Write(file.native, bytes);
    // The twin holds what the editor shows: undecodable bytes as their stand-in characters.
    Write(file.utf8, GbkToUtf8Lossless(bytes));
    return file;
}

const OddFile& OneLine() {
    static OddFile file = [] {
        const std::string piece = Utf8ToGbk("local t = {x = 1, y = \"第一行\"}; ");
        std::string bytes;
        while (bytes.size() < 5 * 1024 * 1024)
            bytes += piece;
        return MakeFile("one_line.lua", bytes);
    }();
    return file;
}

const OddFile& Binary() {
    static OddFile file = [] {
        std::string bytes(200 * 1024, '\0');
        std::uint32_t state = 12345;
        for (char& c : bytes) {
            state = state * 1664525u + 1013904223u;
            c = static_cast<char>(state >> 24);
        }
        return MakeFile("binary.lua", bytes);
    }();
    return file;
}

wxFrame* TheFrame() {
    static wxFrame* frame = [] {
        auto* f = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(800, 600));
        f->Show();
        return f;
    }();
    return frame;
}

// Lets the control lay out and paint what it shows.
void Paint(wxWindow* window) {
    window->Refresh();
    window->Update();
    wxTheApp->ProcessPendingEvents();
}

void EditorOpen(benchmark::State& state, const OddFile& file) {
    auto* editor = new CLuaEditCtrl;
    editor->Create(TheFrame(), wxRect(0, 0, 780, 560));
    BenchView view;
    view.Attach(editor);
    for (auto _ : state) {
        std::string error;
        if (!view.LoadDocumentFile(file.native, &error))
            state.SkipWithError(error.c_str());
        Paint(editor);
    }
    view.Attach(nullptr);
    editor->Destroy();
}

// The peer moves the twin's bytes in and out of the control as they are. Its own LoadFile and
// SaveFile go through a wxString, which ends at the first NUL: of the binary twin they saved
// 175 bytes of 300,013.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool PeerLoad(wxStyledTextCtrl* ctrl, const std::string& path) {
    const std::string bytes = ReadBytes(path);
    if (bytes.empty())
        return false;
    ctrl->ClearAll();
    ctrl->AppendTextRaw(bytes.data(), static_cast<int>(bytes.size()));
    ctrl->EmptyUndoBuffer();
    ctrl->SetSavePoint();
    return true;
}

bool PeerWrite(wxStyledTextCtrl* ctrl, const std::string& path) {
    const wxCharBuffer text = ctrl->GetTextRaw();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.length()));
    out.close();
    if (!out || text.length() != static_cast<size_t>(ctrl->GetTextLength()))
        return false;
    ctrl->SetSavePoint();
    return true;
}

void PeerOpen(benchmark::State& state, const OddFile& file) {
    auto* ctrl = new wxStyledTextCtrl(TheFrame(), wxID_ANY, wxPoint(0, 0), wxSize(780, 560));
    for (auto _ : state) {
        if (!PeerLoad(ctrl, file.utf8))
            state.SkipWithError("the twin could not be loaded");
        Paint(ctrl);
    }
    ctrl->Destroy();
}

void EditorSave(benchmark::State& state, const OddFile& file) {
    auto* editor = new CLuaEditCtrl;
    editor->Create(TheFrame(), wxRect(0, 0, 780, 560));
    BenchView view;
    view.Attach(editor);
    std::string error;
    std::string unheld;
    view.LoadDocumentFile(file.native, &error);
    Paint(editor);
    for (auto _ : state) {
        editor->InsertText(0, "x");
        if (!view.SaveDocumentFile(file.out, &error, &unheld))
            state.SkipWithError(error.c_str());
        Paint(editor);
    }
    view.Attach(nullptr);
    editor->Destroy();
}

void PeerSave(benchmark::State& state, const OddFile& file) {
    auto* ctrl = new wxStyledTextCtrl(TheFrame(), wxID_ANY, wxPoint(0, 0), wxSize(780, 560));
    PeerLoad(ctrl, file.utf8);
    Paint(ctrl);
    for (auto _ : state) {
        ctrl->InsertText(0, "x");
        if (!PeerWrite(ctrl, file.out))
            state.SkipWithError("the twin could not be written whole");
        Paint(ctrl);
    }
    ctrl->Destroy();
}

void BM_EditorOpenOneLine(benchmark::State& s) {
    EditorOpen(s, OneLine());
}
void BM_PeerOpenOneLine(benchmark::State& s) {
    PeerOpen(s, OneLine());
}
void BM_EditorSaveOneLine(benchmark::State& s) {
    EditorSave(s, OneLine());
}
void BM_PeerSaveOneLine(benchmark::State& s) {
    PeerSave(s, OneLine());
}
void BM_EditorOpenBinary(benchmark::State& s) {
    EditorOpen(s, Binary());
}
void BM_PeerOpenBinary(benchmark::State& s) {
    PeerOpen(s, Binary());
}
void BM_EditorSaveBinary(benchmark::State& s) {
    EditorSave(s, Binary());
}
void BM_PeerSaveBinary(benchmark::State& s) {
    PeerSave(s, Binary());
}

} // namespace

BENCHMARK(BM_EditorOpenOneLine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeerOpenOneLine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EditorSaveOneLine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeerSaveOneLine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EditorOpenBinary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeerOpenBinary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EditorSaveBinary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeerSaveBinary)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    return bench_gui::RunBenchmarksUnderWx(argc, argv, new wxApp, [] { TheFrame()->Destroy(); });
}
