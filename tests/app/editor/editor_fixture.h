#pragma once

// Window tests of the code editor: the program is started as in the shell's tests; documents
// open through the program's templates, and keys reach the editor as a user's would.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/docview.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "editor/scintilla_ctrl.h"
#include "editor/vemt_doc.h"
#include "editor/vemt_view.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/test_support.h"

namespace editor_test {

using shell_test::PumpUntil;
using shell_test::PumpUntilQuiet;

class EditorTest : public shell_test::ShellTest {
protected:
    // Opens a file (".lua" as a script, anything else as a layout) as a tab; the view or null.
    CvemtView* Open(const std::string& path);
    // The same for a file written with these bytes first.
    CvemtView* OpenBytes(const std::string& name, const std::string& bytes);

    // Gives the editor the keyboard focus (the frame raised first).
    void Focus(CScintillaCtrl* editor);
    // Ctrl (plus the given modifiers) and a key, pressed and released.
    void Chord(int key, int modifiers = wxMOD_CONTROL);
    void Key(int key);
    void Type(const std::string& ascii);
    // Runs the user-interface thread until simulated input has arrived and been handled.
    void Settle() { EXPECT_TRUE(shell_test::PumpUntilQuiet()); }

    // While the next modal dialog runs, calls act(dialog) once it is shown and focused.
    void WhenDialogShows(std::function<void(wxDialog*)> act);

    wxUIActionSimulator m_sim;

private:
    wxDocTemplate* TemplateFor(const std::string& path);
    std::unique_ptr<wxTimer> m_dialogTimer;
};

inline wxDocTemplate* EditorTest::TemplateFor(const std::string& path) {
    bool lua = path.size() >= 4 && path.compare(path.size() - 4, 4, ".lua") == 0;
    wxClassInfo* docClass = lua ? wxCLASSINFO(CvemtDoc) : wxCLASSINFO(CUIDoc);
    for (wxDocTemplate* tmpl : wxDocManager::GetDocumentManager()->GetTemplatesVector())
        if (tmpl->GetDocClassInfo() == docClass)
            return tmpl;
    ADD_FAILURE() << "no template for " << path;
    return nullptr;
}

inline CvemtView* EditorTest::Open(const std::string& path) {
    wxDocTemplate* tmpl = TemplateFor(path);
    if (!tmpl)
        return nullptr;
    wxString file = wxString::FromUTF8(path);
    wxDocument* doc = tmpl->CreateDocument(file, wxDOC_SILENT);
    if (!doc)
        return nullptr;
    if (!doc->OnOpenDocument(file)) {
        doc->DeleteAllViews();
        return nullptr;
    }
    EXPECT_TRUE(shell_test::PumpUntilQuiet());
    return dynamic_cast<CvemtView*>(doc->GetFirstView());
}

inline CvemtView* EditorTest::OpenBytes(const std::string& name, const std::string& bytes) {
    std::string path = (m_temp / name).string();
    testing_support::WriteFileBytes(path, bytes);
    return Open(path);
}

inline void EditorTest::Focus(CScintillaCtrl* editor) {
    m_frame->Raise();
    editor->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == editor; }));
}

inline void EditorTest::Chord(int key, int modifiers) {
    m_sim.KeyDown(key, modifiers);
    m_sim.KeyUp(key, modifiers);
    Settle();
}

inline void EditorTest::Key(int key) {
    m_sim.Char(key);
    Settle();
}

inline void EditorTest::Type(const std::string& ascii) {
    m_sim.Text(ascii.c_str());
    Settle();
}

inline void EditorTest::WhenDialogShows(std::function<void(wxDialog*)> act) {
    m_dialogTimer = std::make_unique<wxTimer>();
    m_dialogTimer->Bind(wxEVT_TIMER, [this, act](wxTimerEvent&) {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = wxDynamicCast(window, wxDialog);
            if (!dialog || !dialog->IsModal() || !dialog->IsShown())
                continue;
            wxWindow* focus = wxWindow::FindFocus();
            if (!focus || wxGetTopLevelParent(focus) != dialog)
                return; // not ready for keys yet
            m_dialogTimer->Stop();
            act(dialog);
            return;
        }
    });
    m_dialogTimer->Start(50);
}

// The text of the editor as bytes.
inline std::string TextOf(CScintillaCtrl* editor) {
    return editor->GetAllText();
}

} // namespace editor_test
