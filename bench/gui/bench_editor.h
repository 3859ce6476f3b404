#pragma once

// What the code editor's benchmarks share: a view around a control made by the benchmark, and a
// GBK script of a given size (bench/gbk_script.h).

#include <cstddef>
#include <string>

#include "bench/gbk_script.h"
#include "editor/scintilla_view.h"

namespace bench_gui {

// A view whose control is made here rather than in a document frame.
class BenchView : public CScintillaView {
public:
    void Attach(CScintillaCtrl* editor) { m_edit = editor; }
};

using bench_files::GbkScript;

} // namespace bench_gui
