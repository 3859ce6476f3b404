// Files of open documents changed by other programs, in the running program: what the author
// sees when the program comes forward again, and what a save does then.

#include <fstream>

#include <wx/docview.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include "app/main_frame.h"
#include "editor/scintilla_ctrl.h"
#include "editor/vemt_view.h"
#include "platform/command_ids.h"
#include "platform/shell.h"
#include "project/assets_view.h"
#include "project/core/assets_package.h"
#include "project/core/project_create.h"
#include "project/file_view.h"
#include "tests/app/shell_fixture.h"

namespace fs = std::filesystem;
using shell_test::PumpUntil;
using shell_test::PumpUntilQuiet;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

const char kReloadQuestion[] = "是否重新载入?";
const char kOverwriteQuestion[] = "是否用编辑器中的内容覆盖磁盘上的版本?";
const char kResaveQuestion[] = "是否重新保存到该位置?";

// Another program's save: a new file renamed over the old one, as editors and git do.
void WriteAsAnotherProgram(const fs::path& path, const std::string& bytes) {
    fs::path temp = path.string() + ".other";
    WriteFileBytes(temp, bytes);
    fs::rename(temp, path);
}

class DiskChangeTest : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (HasFatalFailure())
            return;
        std::string file;
        ASSERT_TRUE(CreateProject(m_temp.str(), "demo", &file));
        ASSERT_EQ(m_frame->GetFileView()->OpenProject(file, false), OpenProjectResult::kOpened);
        m_script = m_temp / "demo" / "脚本" / "demo.lua";
        WriteFileBytes(m_script, "a = 1\n");
    }

    // The script opened as a tab, with the keyboard in its editor.
    CScintillaCtrl* OpenScript() {
        EXPECT_EQ(m_frame->OpenDocumentAtLine(m_script.string(), 0, kDocScript), 1);
        EXPECT_TRUE(PumpUntilQuiet());
        auto* view = dynamic_cast<CvemtView*>(m_frame->ActiveView());
        if (!view)
            return nullptr;
        m_doc = view->GetDocument();
        CScintillaCtrl* editor = view->GetCtrl();
        FocusEditor(editor);
        return editor;
    }
    void FocusEditor(CScintillaCtrl* editor) {
        m_frame->Raise();
        editor->SetFocus();
        EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == editor; }));
    }

    // The author goes to another program's window and comes back, as a window manager hands the
    // focus over.
    void SwitchAwayAndBack() {
        auto* other =
            new wxFrame(nullptr, wxID_ANY, "elsewhere", wxPoint(900, 600), wxSize(200, 100));
        other->Show();
        other->Raise();
        ASSERT_TRUE(PumpUntil([&] { return other->IsActive() && !m_frame->IsActive(); }));
        other->Destroy();
        m_frame->Raise();
        ASSERT_TRUE(PumpUntil([&] { return m_frame->IsActive(); }));
        ASSERT_TRUE(PumpUntilQuiet());
    }

    void Type(const std::string& text) {
        m_sim.Text(text.c_str());
        ASSERT_TRUE(PumpUntil([&] { return m_doc->IsModified(); }));
        ASSERT_TRUE(PumpUntilQuiet());
    }
    void CtrlS() {
        m_sim.KeyDown('S', wxMOD_CONTROL);
        m_sim.KeyUp('S', wxMOD_CONTROL);
        ASSERT_TRUE(PumpUntilQuiet());
    }
    // The boxes shown since `from` that hold `text`.
    int BoxesWith(size_t from, const std::string& text) {
        std::vector<std::string> boxes = Boxes();
        int n = 0;
        for (size_t i = from; i < boxes.size(); ++i)
            n += boxes[i].find(text) != std::string::npos;
        return n;
    }
    int LinesWith(const std::string& text) {
        std::string log = LogText();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }

    fs::path m_script;
    wxDocument* m_doc = nullptr;
    wxUIActionSimulator m_sim;
};

} // namespace

// Unmodified: the new version shows when the program comes forward, with one line saying so;
// the program's own saves are never taken for another program's.
TEST_F(DiskChangeTest, ACleanDocumentIsReloaded) {
    CScintillaCtrl* editor = OpenScript();
    ASSERT_NE(editor, nullptr);
    std::string longer;
    for (int i = 1; i <= 300; ++i)
        longer += "b" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    WriteAsAnotherProgram(m_script, longer);
    SwitchAwayAndBack();
    EXPECT_TRUE(PumpUntil([&] { return editor->GetAllText() == longer; }));
    EXPECT_FALSE(m_doc->IsModified());
    const std::string reloaded = "文件 " + m_script.string() + " 已被其他程序修改，已重新载入";
    EXPECT_EQ(LinesWith(reloaded), 1);
    EXPECT_TRUE(Boxes().empty());

    // Rewritten in place (same inode) and found when its file is opened again from the tree.
    { std::ofstream(m_script, std::ios::app) << "tail = 1\n"; }
    EXPECT_EQ(m_frame->OpenDocumentAtLine(m_script.string(), 0, kDocScript), 1);
    EXPECT_TRUE(PumpUntil([&] { return editor->GetAllText() == longer + "tail = 1\n"; }));
    EXPECT_EQ(LinesWith(reloaded), 2);

    // Its own save: nothing to report.
    FocusEditor(editor);
    Type("x");
    CtrlS();
    EXPECT_FALSE(m_doc->IsModified());
    EXPECT_EQ(ReadFileBytes(m_script), editor->GetAllText());
    SwitchAwayAndBack();
    EXPECT_EQ(LinesWith(reloaded), 2);
    EXPECT_TRUE(Boxes().empty());
}

// Modified: the author is asked; "keep" keeps the edit and is not asked again for the same
// change, and Ctrl+S then asks before it overwrites the other program's version.
TEST_F(DiskChangeTest, AModifiedDocumentAsksAndSavingAsksBeforeOverwriting) {
    CScintillaCtrl* editor = OpenScript();
    ASSERT_NE(editor, nullptr);
    Type("x");
    const std::string mine = editor->GetAllText();
    ASSERT_EQ(mine, "xa = 1\n");
    WriteAsAnotherProgram(m_script, "theirs = 2\n");

    m_dialogs.Answer({wxNO}); // keep
    SwitchAwayAndBack();
    ASSERT_EQ(BoxesWith(0, kReloadQuestion), 1);
    EXPECT_NE(Boxes()[0].find(m_script.string()), std::string::npos) << Boxes()[0];
    EXPECT_EQ(editor->GetAllText(), mine);
    EXPECT_TRUE(m_doc->IsModified());
    SwitchAwayAndBack();
    EXPECT_EQ(Boxes().size(), 1u); // the same change is not asked about twice

    m_dialogs.Answer({wxNO}); // do not overwrite
    CtrlS();
    ASSERT_EQ(BoxesWith(1, kOverwriteQuestion), 1);
    EXPECT_EQ(ReadFileBytes(m_script), "theirs = 2\n");
    EXPECT_TRUE(m_doc->IsModified());

    m_dialogs.Answer({wxYES});
    CtrlS();
    EXPECT_EQ(BoxesWith(2, kOverwriteQuestion), 1);
    EXPECT_EQ(ReadFileBytes(m_script), mine);
    EXPECT_FALSE(m_doc->IsModified());

    // Another change, answered "reload": the disk's version replaces the edit.
    Type("y");
    WriteAsAnotherProgram(m_script, "third = 3\n");
    const size_t before = Boxes().size();
    m_dialogs.Answer({wxYES});
    SwitchAwayAndBack();
    EXPECT_EQ(BoxesWith(before, kReloadQuestion), 1);
    EXPECT_EQ(editor->GetAllText(), "third = 3\n");
    EXPECT_FALSE(m_doc->IsModified());
}

// A deleted file is named; the document then counts as changed, and saving asks before it
// writes the file again.
TEST_F(DiskChangeTest, ADeletedFileIsNamedAndSavingAsksFirst) {
    CScintillaCtrl* editor = OpenScript();
    ASSERT_NE(editor, nullptr);
    fs::remove(m_script);
    SwitchAwayAndBack();
    EXPECT_EQ(LinesWith("文件 " + m_script.string() + " 已被删除或移走"), 1);
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_TRUE(Boxes().empty());

    m_dialogs.Answer({wxNO});
    CtrlS();
    EXPECT_EQ(BoxesWith(0, kResaveQuestion), 1);
    EXPECT_FALSE(fs::exists(m_script));
    m_dialogs.Answer({wxYES});
    CtrlS();
    EXPECT_EQ(BoxesWith(1, kResaveQuestion), 1);
    EXPECT_EQ(ReadFileBytes(m_script), "a = 1\n");
    EXPECT_FALSE(m_doc->IsModified());
}

// Save all (as run and publish do first) looks at the disk before it saves: a clean document
// is reloaded, a modified one is never written over another program's version unasked.
TEST_F(DiskChangeTest, SaveAllNeverOverwritesAChangedFileUnasked) {
    CScintillaCtrl* editor = OpenScript();
    ASSERT_NE(editor, nullptr);
    wxCommandEvent saveAll(wxEVT_MENU, WxId(ID_SAVE_ALL));
    WriteAsAnotherProgram(m_script, "theirs = 2\n");
    m_frame->GetEventHandler()->ProcessEvent(saveAll);
    ASSERT_TRUE(PumpUntilQuiet());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(editor->GetAllText(), "theirs = 2\n");
    EXPECT_EQ(ReadFileBytes(m_script), "theirs = 2\n");

    Type("x");
    WriteAsAnotherProgram(m_script, "third = 3\n");
    m_dialogs.Answer({wxNO, wxNO}); // keep the edit, then do not overwrite
    m_frame->GetEventHandler()->ProcessEvent(saveAll);
    ASSERT_TRUE(PumpUntilQuiet());
    EXPECT_EQ(BoxesWith(0, kReloadQuestion), 1);
    EXPECT_EQ(BoxesWith(0, kOverwriteQuestion), 1);
    EXPECT_EQ(ReadFileBytes(m_script), "third = 3\n");
    EXPECT_EQ(editor->GetAllText(), "xtheirs = 2\n");

    // Kept, the document stays modified even when the edit is undone: it is not the disk's.
    m_sim.KeyDown('Z', wxMOD_CONTROL);
    m_sim.KeyUp('Z', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return editor->GetAllText() == "theirs = 2\n"; }));
    EXPECT_TRUE(m_doc->IsModified());
}

// A resource package holds nothing but the archive: another program's change lists it again,
// the view's own changes say nothing.
TEST_F(DiskChangeTest, AResourcePackageIsListedAgain) {
    const fs::path package = m_temp / "demo" / "资源" / "demo.rc";
    const fs::path picture = m_temp / "a.png";
    WriteFileBytes(picture, "png");
    ASSERT_EQ(m_frame->OpenDocumentAtLine(package.string(), 0, kDocAssets), 1);
    ASSERT_TRUE(PumpUntilQuiet());
    auto* view = dynamic_cast<CAssetsView*>(m_frame->ActiveView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->AddItem(picture.string(), 3, true, view->GetMode()));
    SwitchAwayAndBack();
    const std::string reloaded = "文件 " + package.string() + " 已被其他程序修改，已重新载入";
    EXPECT_EQ(LinesWith(reloaded), 0);
    EXPECT_EQ(view->GetShownNames(), std::vector<std::string>{"a.png"});

    const fs::path copy = m_temp / "other.rc";
    fs::copy_file(package, copy);
    ASSERT_EQ(AddFileToResPackage(copy.string(), picture.string(), "b.png"), ZipOk);
    fs::rename(copy, package);
    SwitchAwayAndBack();
    EXPECT_EQ(LinesWith(reloaded), 1);
    EXPECT_EQ(view->GetShownNames(), (std::vector<std::string>{"a.png", "b.png"}));
    EXPECT_TRUE(Boxes().empty());
}
