#!/usr/bin/env python3
"""scripts/check-house passes on the tree and finds each rule broken in a copy of it."""

import concurrent.futures
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(SOURCE, "scripts", "check-house")
SKIPPED = {".git", "build", "build-san", "build-tsan", "bench", "packaging", "scripts"}

# (file planted, its text, the rule it breaks, or None when it breaks none). A file that is there
# already is put back as it was afterwards.
CASES = [
    ("zip/planted.cpp", '#include <wx/frame.h>\n', "core-includes-window"),
    ("editor/core/planted.cpp", '#include "editor/tools_wnd.h"\n', "core-includes-window"),
    ("project/planted.cpp", '#include "app/main_frame.h"\n', "window-includes-shell"),
    ("device/planted.cpp", '#include "editor/tools_wnd.h"\n', "window-includes-shell"),
    ("image/planted.cpp", '#include "zip/zip_archive.h"\n', "include-not-linked"),
    ("base/planted.cpp", '#include "services/settings.h"\n', "include-not-linked"),
    # The layers: the Lua model below the editor core, the device core without the project core.
    ("project/core/planted.cpp", '#include "editor/core/code_text.h"\n', "include-not-linked"),
    ("luamodel/planted.cpp", '#include "editor/core/code_text.h"\n', "include-not-linked"),
    ("device/core/planted.cpp", '#include "project/core/packer.h"\n', "include-not-linked"),
    ("project/CMakeLists.txt",
     "quobin_core_library(quobin_project_core core\n  LIBS quobin_editor_core quobin_luamodel)\n",
     "layer-crossed"),
    ("device/CMakeLists.txt",  # through another library
     "quobin_core_library(quobin_device_core core LIBS quobin_services quobin_editor_gui)\n",
     "layer-crossed"),
    # The stand-in and the protocol library: the stand-in links neither IDE core, the protocol
    # stands on the base at most.
    ("agent/core/planted.cpp", '#include "device/core/dev_client.h"\n', "layer-crossed"),
    ("agent/planted.cpp", '#include "project/core/packer.h"\n', "layer-crossed"),
    ("protocol/planted.cpp", '#include "services/settings.h"\n', "layer-crossed"),
    ("protocol/planted.h", '#include "device/core/worker_threads.h"\n', "layer-crossed"),
    ("agent/CMakeLists.txt",
     "quobin_core_library(quobin_agent_core core LIBS quobin_protocol quobin_device_core)\n",
     "layer-crossed"),
    ("agent/CMakeLists.txt",  # through another library
     "quobin_core_library(quobin_agent_core core LIBS quobin_protocol quobin_snaptools_gui)\n",
     "layer-crossed"),
    ("protocol/CMakeLists.txt", "quobin_core_library(quobin_protocol . LIBS quobin_services)\n",
     "layer-crossed"),
    ("services/planted.cpp", "void F() { std::thread([] {}).detach(); }\n", "detached-thread"),
    ("snaptools/planted.cpp", "int F(wxDialog& d) { return d.ShowModal(); }\n", "direct-modal"),
    ("app/planted.cpp", 'void F() { wxMessageBox("x"); }\n', "direct-wx-dialog"),
    ("project/planted.cpp", "void F() { wxDirDialog d(nullptr); }\n", "direct-wx-dialog"),
    ("platform/planted.cpp", "namespace {\nint g_count = 0;\n}\n", "window-global"),
    ("editor/planted.cpp", "wxWindow* g_last;\n", "window-global"),
    ("device/planted.cpp", "void F() {\n    static std::string last;\n}\n", "window-global"),
    ("project/core/planted.cpp", 'void F() { std::FILE* f = std::fopen(p, "wb"); }\n',
     "rewrite-not-atomic"),
    ("editor/core/planted.cpp", "void F() { int fd = open(p, O_WRONLY | O_TRUNC); }\n",
     "rewrite-not-atomic"),
    ("tests/zip/planted_test.cpp", "void F() {\n    Start();\n"
                                   "    std::this_thread::sleep_for(50ms);\n}\n", "fixed-wait"),
    ("tests/app/planted_test.cpp", "void F() { PumpUntil([] { return false; }, 50); }\n",
     "fixed-wait"),
    ("tests/app/planted_test.cpp", "void F() { EXPECT_FALSE(PumpUntil([&] { return sent; }, 900)); }\n",
     "fixed-wait"),
    ("tests/device/planted_test.cpp", "void F() {\n    for (auto& c : cases) {\n"
                                      "        usleep(200000);\n    }\n}\n", "fixed-wait"),
    # The application is reached by a cast only by itself and the program's entry.
    ("app/planted.cpp", "void F() { if (CvemtApp* app = GetApp()) app->ResetLayout(); }\n",
     "app-cast"),
    ("editor/planted.cpp", "IDialogs& F() { return ::GetApp()->Dialogs(); }\n", "app-cast"),
    ("platform/planted.cpp", "void F() { static_cast<CvemtApp*>(wxTheApp)->ResetLayout(); }\n",
     "app-cast"),
    ("project/planted.cpp", "auto* F() { return wxDynamicCast(wxTheApp, CvemtApp); }\n",
     "app-cast"),
    ("device/planted.cpp", "auto* F() { return (CvemtApp*)wxTheApp; }\n", "app-cast"),
    ("snaptools/planted.cpp", "auto& F() { return wxGetApp(); }\n", "app-cast"),
    ("app/planted.cpp",
     "auto* F() { return dynamic_cast<CvemtApp*>(wxApp::GetInstance()); }\n", "app-cast"),
    ("image/planted.h", "class C {\n    uint8_t* m_pDib = nullptr;\n};\n", "hungarian-member"),
    ("device/core/planted.cpp", "void C::F() { m_bIsLua = m_nWordStart > 0; }\n",
     "hungarian-member"),
    ("project/planted.cpp", "void C::F() { m_wndFileView->Show(); }\n", "hungarian-member"),
    ("app/planted.h", "class C {\n    CFileView* m_wndFileView = nullptr;\n};\n",
     "hungarian-member"),
    ("editor/planted.cpp", "void C::F() { m_pEdit->Send(m_nWordStart); }\n", "hungarian-member"),
    ("platform/core/planted.h", "struct S {\n    bool m_bUsingMetric;\n};\n", "hungarian-member"),
    ("tests/editor/planted_test.cpp", "void F(C& c) { c.m_pEditor->Show(); }\n",
     "hungarian-member"),
    ("tests/fuzz/planted_fuzz.cpp", "struct S {\n    int m_nLine;\n};\n", "hungarian-member"),
    ("bench/gui/planted_bench.cpp", "void F(C& c) { c.m_wndTree->Show(); }\n",
     "hungarian-member"),
    # What the rules allow.
    ("tests/zip/planted_test.cpp", "void F() {\n    while (!done())\n"
                                   "        std::this_thread::sleep_for(5ms);\n"
                                   "    for (int i = 0; i < 100 && !ok; ++i) {\n"
                                   "        if (!ok)\n            usleep(1000);\n    }\n}\n"
                                   "void Slow() {\n    // not a wait: a stub that takes its time\n"
                                   "    usleep(1000);\n}\n", None),
    ("project/core/planted.cpp", 'void F() { std::FILE* f = std::fopen(p, "rb"); }\n'
                                 'void G() { std::ofstream(p, std::ios::app) << 1; }\n', None),
    ("project/planted.cpp", '#include "project/core/publish_build.h"\n'
                            '#include "platform/dialogs.h"\n', None),
    ("project/core/planted.cpp", '#include "luamodel/symbol.h"\n'
                                 '#include "base/script_encoding.h"\n', None),
    ("agent/core/planted.cpp", '#include "protocol/dev_command.h"\n'
                               '#include "snaptools/core/dict_file.h"\n', None),
    ("protocol/planted.cpp", '#include "protocol/frame.h"\n#include <sys/socket.h>\n', None),
    ("editor/planted.cpp", "int F(IDialogs& d, wxDialog& w) { return d.ShowModal(w); }\n", None),
    ("app/planted.cpp", "namespace {\nconstexpr int kCount = 3;\nconst char* const kName = \"x\";\n"
                        "const wxString kText = \"y\";\n}\nvoid F() { static const int k = 1; }\n",
     None),
    ("editor/planted.cpp", "// a comment that says wxMessageBox and thread.detach()\n"
                           'const char* const kText = "ShowModal() wxFileDialog";\n', None),
    ("services/planted.cpp", "int g_count = 0;\n", None),  # a core folder is no window folder
    # wx's application used as one, a member called so, and the application's own files.
    ("editor/planted.cpp", "void F(Host* h) {\n    wxTheApp->ProcessPendingEvents();\n"
                           "    h->GetApp();\n    // GetApp() is gone\n}\n", None),
    ("app/vemt_app.cpp", "CvemtApp* GetApp() { return dynamic_cast<CvemtApp*>(wxTheApp); }\n",
     None),
    ("app/main/main.cpp", "int main() { return GetApp() ? 0 : 1; }\n", None),
    # Plain names that start like a prefix, and prefixes in comments and texts.
    ("zip/planted.cpp", "void C::F() { m_path = m_buffer + m_count + m_isLua + m_ptr; }\n"
                        '// m_pDib was renamed\nconst char* const kText = "m_bFlag";\n', None),
]


def run(root):
    result = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True,
                            text=True, timeout=120)
    return result.returncode, result.stdout


def copy_tree(into):
    os.makedirs(into)
    for entry in os.listdir(SOURCE):
        path = os.path.join(SOURCE, entry)
        if entry in SKIPPED or entry.startswith("."):
            continue
        if os.path.isdir(path):
            shutil.copytree(path, os.path.join(into, entry))
        else:
            shutil.copy(path, into)


def run_planted(root, path, text):
    """Plants the file in the copy at root, runs the script and puts the copy back as it was."""
    target = os.path.join(root, path)
    before = None
    if os.path.exists(target):
        with open(target, encoding="utf-8") as f:
            before = f.read()
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "w", encoding="utf-8") as f:
        f.write(text)
    try:
        return run(root)
    finally:
        if before is None:
            os.remove(target)
        else:
            with open(target, "w", encoding="utf-8") as f:
                f.write(before)


class CheckHouseTest(unittest.TestCase):
    # The cases run side by side, each worker on a copy of the tree of its own.
    WORKERS = max(1, min(8, os.cpu_count() or 1))

    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.mkdtemp(prefix="check-house-")
        cls.copies = queue.Queue()
        for i in range(cls.WORKERS):
            root = os.path.join(cls.temp, str(i))
            copy_tree(root)
            cls.copies.put(root)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.temp)

    def test_the_tree_keeps_the_rules(self):
        code, out = run(SOURCE)
        self.assertEqual(code, 0, out)

    def test_planted_violations_are_found(self):
        def check(case):
            root = self.copies.get()
            try:
                return run_planted(root, case[0], case[1])
            finally:
                self.copies.put(root)

        with concurrent.futures.ThreadPoolExecutor(self.WORKERS) as pool:
            results = list(pool.map(check, CASES))
        for (path, text, rule), (code, out) in zip(CASES, results):
            with self.subTest(path=path, rule=rule, text=text):
                if rule is None:
                    self.assertEqual(code, 0, out)
                else:
                    self.assertEqual(code, 1, out)
                    self.assertIn("%s:" % path, out)
                    self.assertIn(": %s:" % rule, out)

    def test_a_tree_that_is_not_one_is_refused(self):
        code, _ = run(os.path.join(self.temp, "0", "zip"))
        self.assertEqual(code, 2)


if __name__ == "__main__":
    unittest.main()
