// Where the keys go once a document has been made, opened or brought forward: into its editor,
// so that what the author types next lands there. A window manager runs on the display, as on
// a desktop, since it is what hands the focus back to the main window after a dialog.

#include "editor_fixture.h"

#include <functional>
#include <string>

#include <gtk/gtk.h>

#include <wx/aui/tabmdi.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include "project/core/project_file.h"
#include "project/file_view.h"
#include "tests/app/editor/plugin_project.h"
#include "tests/support/gtk_chooser.h"
#include "tests/support/keyboard.h"
#include "tests/support/window_manager.h"

using editor_test::EditorTest;
using editor_test::PumpUntil;
using editor_test::PumpUntilQuiet;
using testing_support::Keyboard;

namespace {

class DocumentFocusTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_TRUE(m_manager.Started());
        ASSERT_TRUE(PumpUntil([] { return testing_support::WindowManager::Running(); }));
        ASSERT_TRUE(PumpUntil([this] { return testing_support::IsManaged(m_frame); }));
        m_frame->Raise();
        ASSERT_TRUE(PumpUntil([this] { return m_frame->IsActive(); }));
    }

    // The editor of the active document tab; null with none.
    static CScintillaCtrl* ActiveEditor() {
        auto* view = dynamic_cast<CvemtView*>(GetActiveView());
        return view ? view->GetEditor() : nullptr;
    }

    // Types `keys` at once, as the author does, and says whether they landed in the editor of
    // the active document.
    ::testing::AssertionResult TypedIntoActiveEditor(const std::string& keys) {
        CScintillaCtrl* editor = ActiveEditor();
        if (!editor)
            return ::testing::AssertionFailure() << "no document is active";
        // The window manager gives the frame the keyboard back after the dialog has gone; an
        // author's next key comes after that.
        if (!PumpUntil([this] { return m_frame->IsActive(); }))
            return ::testing::AssertionFailure() << "the frame never became active again";
        const std::string before = editor_test::TextOf(editor);
        if (!m_keyboard.TypeInto(editor, keys)) {
            wxWindow* focus = wxWindow::FindFocus();
            return ::testing::AssertionFailure()
                   << "the keys went elsewhere: "
                   << (focus ? focus->GetClassInfo()->GetClassName() : L"nothing");
        }
        const std::string after = editor_test::TextOf(editor);
        if (after.find(keys) == std::string::npos)
            return ::testing::AssertionFailure() << "the editor holds \"" << after << "\"";
        return ::testing::AssertionSuccess() << before;
    }

    testing_support::WindowManager m_manager;
    Keyboard m_keyboard;
};

using testing_support::ActiveChooser;

} // namespace

// Ctrl+N, the kind of document answered with Return (确定): the new document takes the keys.
TEST_F(DocumentFocusTest, KeysAfterCtrlNGoIntoTheNewDocument) {
    Focus(OpenBytes("first.lua", "-- first\n")->GetEditor());
    const wxView* first = GetActiveView();
    int answered = 0;
    WhenDialogShows([&](wxDialog*) {
        ++answered;
        m_sim.Char(WXK_RETURN);
    });
    m_sim.KeyDown('N', wxMOD_CONTROL);
    m_sim.KeyUp('N', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return answered == 1 && GetActiveView() != first; }));
    EXPECT_TRUE(TypedIntoActiveEditor("typed"));
}

// Ctrl+O, a file chosen in GTK's chooser by typing its path and Return: the opened document
// takes the keys.
TEST_F(DocumentFocusTest, KeysAfterCtrlOGoIntoTheOpenedDocument) {
    Focus(OpenBytes("first.lua", "-- first\n")->GetEditor());
    const std::string path = (m_temp / "opened.lua").string();
    testing_support::WriteFileBytes(path, "-- opened\n");
    int step = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        GtkWidget* dialog = ActiveChooser();
        if (!dialog)
            return;
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
        auto entryShows = [&](const std::string& text) {
            return focus && GTK_IS_ENTRY(focus) && gtk_entry_get_text(GTK_ENTRY(focus)) == text;
        };
        if (step == 0) {
            m_sim.Text("/"); // brings the chooser's location entry up
            step = 1;
        } else if (step == 1 && entryShows("/")) {
            m_sim.Text(path.substr(1).c_str());
            step = 2;
        } else if (step == 2 && entryShows(path)) {
            m_sim.Char(WXK_RETURN);
            step = 3;
        }
    });
    timer.Start(20);
    m_sim.KeyDown('O', wxMOD_CONTROL);
    m_sim.KeyUp('O', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] {
        auto* view = GetActiveView();
        return view && view->GetDocument()->GetFilename().utf8_string() == path;
    }));
    timer.Stop();
    EXPECT_TRUE(TypedIntoActiveEditor("typed"));
}

// A double click on a script in the project explorer: the script's document takes the keys.
TEST_F(DocumentFocusTest, KeysAfterADoubleClickInTheProjectGoIntoTheScript) {
    const std::string folder = (m_temp / "demo").string() + "/";
    for (const char* group : {"脚本", "界面", "资源"})
        std::filesystem::create_directories(m_temp / "demo" / group);
    testing_support::WriteFileBytes(m_temp / "demo" / "脚本" / "main.lua", "-- main\n");
    testing_support::WriteFileBytes(m_temp / "demo" / "界面" / "main.ui", "<abc/>\r\n");
    testing_support::WriteFileBytes(m_temp / "demo" / "资源" / "res.rc", "");
    ProjectFile project;
    project.has_name = true;
    project.name = "demo";
    project.groups = {editor_test::GroupOf(kScriptGroup, "main.lua", {"main.lua"}),
                      editor_test::GroupOf(kResourceGroup, "res.rc", {"res.rc"}),
                      editor_test::GroupOf(kUiGroup, "main.ui", {"main.ui"})};
    ASSERT_TRUE(WriteProjectFile(folder + "demo.kdproj", project));
    CFileView* files = m_frame->GetFileView();
    ASSERT_EQ(files->OpenProject(folder + "demo.kdproj", false), OpenProjectResult::kOpened);
    wxTreeCtrl* tree = files->GetTree();
    tree->ExpandAll();
    ASSERT_TRUE(PumpUntilQuiet());
    wxTreeItemId script;
    std::function<void(wxTreeItemId)> find = [&](wxTreeItemId item) {
        if (tree->GetItemText(item) == wxString::FromUTF8("main.lua"))
            script = item;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
             child = tree->GetNextChild(item, cookie))
            find(child);
    };
    find(tree->GetRootItem());
    ASSERT_TRUE(script.IsOk());
    wxRect rect;
    ASSERT_TRUE(tree->GetBoundingRect(script, rect, true));
    m_sim.MouseMove(tree->ClientToScreen(rect.GetPosition() + wxPoint(4, rect.height / 2)));
    ASSERT_TRUE(PumpUntilQuiet());
    m_sim.MouseDblClick();
    ASSERT_TRUE(PumpUntil([&] { return ActiveEditor() != nullptr; }));
    EXPECT_TRUE(TypedIntoActiveEditor("typed"));
}

// The class library's keys for the next and the previous document, taken by the frame even
// from the editor (which binds Ctrl+PgDn and Ctrl+PgUp itself), wrapping around; the document
// that comes forward takes the keys typed next (no word: a word would bring completion up).
TEST_F(DocumentFocusTest, DocumentKeysBringTheNextAndPreviousDocumentForward) {
    CvemtView* views[] = {OpenBytes("a.lua", "-- a\n"), OpenBytes("b.lua", "-- b\n"),
                          OpenBytes("c.lua", "-- c\n")};
    for (CvemtView* view : views)
        ASSERT_NE(view, nullptr);
    struct Case {
        const char* name;
        int key;
        int modifiers;
        int from; // the document in front before the key
        int to;
    };
    const Case cases[] = {
        {"Ctrl+Tab", WXK_TAB, wxMOD_CONTROL, 0, 1},
        {"Ctrl+Tab wraps", WXK_TAB, wxMOD_CONTROL, 2, 0},
        {"Ctrl+Shift+Tab", WXK_TAB, wxMOD_CONTROL | wxMOD_SHIFT, 1, 0},
        {"Ctrl+Shift+Tab wraps", WXK_TAB, wxMOD_CONTROL | wxMOD_SHIFT, 0, 2},
        {"Ctrl+F6", WXK_F6, wxMOD_CONTROL, 1, 2},
        {"Ctrl+Shift+F6", WXK_F6, wxMOD_CONTROL | wxMOD_SHIFT, 2, 1},
        {"Ctrl+PgDn", WXK_PAGEDOWN, wxMOD_CONTROL, 0, 1},
        {"Ctrl+PgDn wraps", WXK_PAGEDOWN, wxMOD_CONTROL, 2, 0},
        {"Ctrl+PgUp", WXK_PAGEUP, wxMOD_CONTROL, 2, 1},
        {"Ctrl+PgUp wraps", WXK_PAGEUP, wxMOD_CONTROL, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CvemtView* from = views[c.from];
        if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(from->GetFrame()))
            child->Activate();
        ASSERT_TRUE(PumpUntil([&] { return GetActiveView() == from; }));
        Focus(from->GetEditor());
        const std::string before = editor_test::TextOf(from->GetEditor());
        ASSERT_TRUE(m_keyboard.Press(c.key, c.modifiers));
        EXPECT_TRUE(PumpUntil([&] { return GetActiveView() == views[c.to]; }));
        EXPECT_EQ(editor_test::TextOf(from->GetEditor()), before); // the editor never saw it
        EXPECT_TRUE(TypedIntoActiveEditor("=="));
    }
}
