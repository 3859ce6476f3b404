// The new-file and new-project dialogs, driven from inside their modal loops.

#include "project/new_item_dlgs.h"

#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "base/app_paths.h"
#include "services/settings.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/modal_script.h"

namespace fs = std::filesystem;

namespace {

using NewItemDlgsTest = shell_test::ShellTest;

// Runs the dialog modally; `act` runs inside its loop.
template <typename Dialog> int RunModal(Dialog& dialog, std::function<void()> act) {
    dialog.CallAfter([act] { act(); });
    return dialog.ShowModal();
}

} // namespace

TEST_F(NewItemDlgsTest, NewFileDialogOffersTheGroupsTypesAndAddsTheExtension) {
    CNewFileDlg scripts(m_frame, 1);
    int result = RunModal(scripts, [&] {
        EXPECT_EQ(scripts.GetTitle().utf8_string(), " 添加新建项");
        ASSERT_EQ(scripts.typeBox()->GetCount(), 2u);
        EXPECT_EQ(scripts.typeBox()->GetString(0).utf8_string(), "脚本");
        EXPECT_EQ(scripts.typeBox()->GetString(1).utf8_string(), "文件夹");
        scripts.nameEdit()->SetValue(wxString::FromUTF8("sub\\main.txt"));
        scripts.OnOK();
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(scripts.name, "main.lua");
    EXPECT_EQ(scripts.type, 1);

    CNewFileDlg folder(m_frame, 1);
    result = RunModal(folder, [&] {
        folder.typeBox()->SetSelection(1);
        folder.nameEdit()->SetValue("lib.old");
        folder.OnOK();
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(folder.name, "lib");
    EXPECT_EQ(folder.type, 0);

    CNewFileDlg layouts(m_frame, 3);
    result = RunModal(layouts, [&] {
        EXPECT_EQ(layouts.typeBox()->GetCount(), 1u);
        layouts.nameEdit()->SetValue("   ");
        layouts.OnOK();
    });
    EXPECT_EQ(result, wxID_CANCEL);
}

TEST_F(NewItemDlgsTest, NewProjectDialogKeepsTheFolder) {
    // Nothing stored: "script" under the program's folder, made on the spot.
    CNewProjDlg first(m_frame, m_dialogs);
    int result = RunModal(first, [&] {
        EXPECT_EQ(first.GetTitle().utf8_string(), "新建项目");
        EXPECT_EQ(first.folderEdit()->GetValue().utf8_string(), GetAppPath() + "script");
        EXPECT_FALSE(first.folderEdit()->IsEditable());
        first.OnOK(); // no name: stays open
        EXPECT_TRUE(first.IsModal());
        first.nameEdit()->SetValue("demo");
        first.OnOK();
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"项目名称不能设置为空。"});
    EXPECT_EQ(first.name, "demo");
    EXPECT_EQ(first.folder, GetAppPath() + "script/");
    EXPECT_TRUE(fs::is_directory(GetAppPath() + "script"));
    std::string stored;
    ASSERT_TRUE(GetConfigValue("projpath", &stored));
    EXPECT_EQ(stored, first.folder);

    // The next dialog starts there; a deleted folder falls back again.
    CNewProjDlg second(m_frame, m_dialogs);
    RunModal(second, [&] {
        EXPECT_EQ(second.folderEdit()->GetValue().utf8_string(), GetAppPath() + "script/");
        second.EndModal(wxID_CANCEL);
    });
    SetConfigValue("projpath", (m_temp / "deleted").string());
    CNewProjDlg third(m_frame, m_dialogs);
    RunModal(third, [&] {
        EXPECT_EQ(third.folderEdit()->GetValue().utf8_string(), GetAppPath() + "script");
        third.EndModal(wxID_CANCEL);
    });
}

// The folder button asks the dialogs it was handed, starting at the shown folder; a cancelled
// choice changes nothing, a chosen one is shown without its trailing slash.
TEST_F(NewItemDlgsTest, NewProjectFolderIsChosenThroughTheDialogs) {
    fs::create_directories(m_temp / "chosen");
    struct Case {
        bool choose;
        std::string expected;
    };
    for (const Case& c :
         {Case{false, GetAppPath() + "script"}, Case{true, (m_temp / "chosen").string()}}) {
        std::string startedAt;
        m_dialogs.SetFolderChooser([&](const std::string& title, std::string* path) {
            EXPECT_EQ(title, "请选择一个文件夹:");
            startedAt = *path;
            if (c.choose)
                *path = (m_temp / "chosen").string() + "/";
            return c.choose;
        });
        SetConfigValue("projpath", "");
        CNewProjDlg dialog(m_frame, m_dialogs);
        RunModal(dialog, [&] {
            dialog.OnBrowse();
            EXPECT_EQ(dialog.folderEdit()->GetValue().utf8_string(), c.expected);
            dialog.EndModal(wxID_CANCEL);
        });
        EXPECT_EQ(startedAt, GetAppPath() + "script");
    }
    m_dialogs.SetFolderChooser(nullptr);
}

// A name typed and Enter pressed, as an author does: Enter is the dialog's 确定.
TEST_F(NewItemDlgsTest, EnterInTheNameFieldConfirms) {
    CNewFileDlg file(m_frame, 1);
    CNewProjDlg project(m_frame, m_dialogs);
    const struct {
        const char* what;
        wxDialog* dialog;
        wxTextCtrl* name;
        std::function<std::string()> taken;
        const char* expected;
    } cases[] = {
        {"new file", &file, file.nameEdit(), [&] { return file.name; }, "demo.lua"},
        {"new project", &project, project.nameEdit(), [&] { return project.name; }, "demo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::ModalScript script;
        script.ThenFocused(c.dialog, c.name)
            .Then(
                "typed", [] { return true; },
                [] {
                    wxUIActionSimulator keys;
                    keys.Text("demo");
                    keys.Char(WXK_RETURN);
                });
        script.Start(20000);
        EXPECT_EQ(c.dialog->ShowModal(), wxID_OK);
        EXPECT_TRUE(script.Finished()) << script.StuckAt();
        EXPECT_EQ(c.taken(), c.expected);
    }
}
