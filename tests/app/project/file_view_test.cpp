// The project explorer in the running program: menus, item commands, start-up.

#include "project/file_view.h"

#include <cstring>

#include <wx/aui/auibar.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "app/main_frame.h"
#include "base/app_paths.h"
#include "editor/scintilla_ctrl.h"
#include "editor/vemt_view.h"
#include "platform/command_ids.h"
#include "platform/ui_helpers.h"
#include "project/core/project_file.h"
#include "project/core/recent_projects.h"
#include "project/new_item_dlgs.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/undeletable_folder.h"

namespace fs = std::filesystem;
using shell_test::PumpUntilQuiet;
using testing_support::PumpUntil;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

// The wx tree below an item as indented text, "name[image]" per line.
void DumpTree(wxTreeCtrl* tree, const wxTreeItemId& item, int depth, std::string* out) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk();
         c = tree->GetNextChild(item, cookie)) {
        *out += std::string(depth * 2, ' ') + tree->GetItemText(c).utf8_string() + "[" +
                std::to_string(tree->GetItemImage(c)) + "]\n";
        DumpTree(tree, c, depth + 1, out);
    }
}

// The leaves of a group's subtree as "a/b" paths, as the project file lists them.
void Leaves(wxTreeCtrl* tree, const wxTreeItemId& item, const std::string& prefix,
            std::vector<std::string>* out) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk();
         c = tree->GetNextChild(item, cookie)) {
        std::string path = prefix.empty() ? tree->GetItemText(c).utf8_string()
                                          : prefix + "/" + tree->GetItemText(c).utf8_string();
        if (tree->HasChildren(c))
            Leaves(tree, c, path, out);
        else
            out->push_back(path);
    }
}

class FileViewTest : public shell_test::ShellTest {
protected:
    CFileView* View() { return m_frame->GetFileView(); }
    wxTreeCtrl* Tree() { return View()->GetTree(); }
    std::string Dump() {
        std::string out;
        DumpTree(Tree(), Tree()->GetRootItem(), 0, &out);
        return out;
    }
    wxTreeItemId Find(const std::string& slashPath) {
        wxTreeItemId at = Tree()->GetRootItem();
        size_t start = 0;
        while (at.IsOk() && start <= slashPath.size()) {
            size_t end = slashPath.find('/', start);
            if (end == std::string::npos)
                end = slashPath.size();
            std::string part = slashPath.substr(start, end - start);
            wxTreeItemIdValue cookie;
            wxTreeItemId next;
            for (wxTreeItemId c = Tree()->GetFirstChild(at, cookie); c.IsOk();
                 c = Tree()->GetNextChild(at, cookie))
                if (Tree()->GetItemText(c).utf8_string() == part)
                    next = c;
            at = next;
            start = end + 1;
        }
        return at;
    }
    void Select(const std::string& slashPath) {
        wxTreeItemId item = Find(slashPath);
        ASSERT_TRUE(item.IsOk()) << slashPath;
        Tree()->SelectItem(item);
    }
    void Command(int windowsId) {
        wxCommandEvent event(wxEVT_MENU, CFileView::CommandWxId(windowsId));
        event.SetEventObject(View());
        View()->GetEventHandler()->ProcessEvent(event);
        EXPECT_TRUE(PumpUntilQuiet());
    }
    void MainMenu(int windowsId) {
        wxCommandEvent event(wxEVT_MENU, WxId(windowsId));
        event.SetEventObject(m_frame);
        m_frame->GetEventHandler()->ProcessEvent(event);
        EXPECT_TRUE(PumpUntilQuiet());
    }
    // Creates "demo" under the test folder through the main menu's new-project command.
    std::string NewProjectFromMenu(const std::string& name) {
        std::string parent = (m_temp / "work").string() + "/";
        fs::create_directories(parent);
        m_dialogs.AnswerModal<CNewProjDlg>([name, parent](CNewProjDlg& dialog) {
            dialog.name = name;
            dialog.folder = parent;
            return wxID_OK;
        });
        MainMenu(ID_NEW_PROJECT);
        return parent + name + "/" + name + ".kdproj";
    }
    // Adds the script "util.lua" to demo's script group through the tree's new-item command.
    void NewUtilScriptFromTree() {
        m_dialogs.AnswerModal<CNewFileDlg>([](CNewFileDlg& dialog) {
            dialog.name = "util.lua";
            dialog.type = 1;
            return wxID_OK;
        });
        Select("demo/脚本");
        Command(kCmdNewItem);
    }
    // The tree of the first project matches its file: every group's leaves are its entry and
    // its listed files.
    void ExpectTreeMatchesFile(const std::string& file) {
        ProjectFile project;
        ASSERT_TRUE(ReadProjectFile(file, &project));
        wxTreeItemIdValue cookie;
        wxTreeItemId root = Tree()->GetFirstChild(Tree()->GetRootItem(), cookie);
        ASSERT_EQ(Tree()->GetItemText(root).utf8_string(), project.name);
        wxTreeItemIdValue groupCookie;
        int kind = kScriptGroup;
        for (wxTreeItemId g = Tree()->GetFirstChild(root, groupCookie); g.IsOk();
             g = Tree()->GetNextChild(root, groupCookie), ++kind) {
            const ProjectGroup* group = project.Group(kind);
            ASSERT_NE(group, nullptr);
            std::vector<std::string> expected = group->files;
            if (!group->entry.empty())
                expected.push_back(group->entry);
            std::vector<std::string> leaves;
            Leaves(Tree(), g, "", &leaves);
            std::sort(expected.begin(), expected.end());
            std::sort(leaves.begin(), leaves.end());
            EXPECT_EQ(leaves, expected) << kind;
        }
    }
};

} // namespace

TEST_F(FileViewTest, NewProjectFromTheMenu) {
    std::string file = NewProjectFromMenu("demo");
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(Dump(), "demo[0]\n"
                      "  脚本[0]\n"
                      "    demo.lua[1]\n"
                      "  资源[0]\n"
                      "    demo.rc[2]\n"
                      "  界面[0]\n"
                      "    demo.ui[2]\n"
                      "  插件[0]\n"
                      "    armeabi-v7a[0]\n"
                      "    x86[0]\n");
    ExpectTreeMatchesFile(file);
    EXPECT_EQ(ReadRecentProjects(GetAppPath() + "hisproj.xml"), std::vector<std::string>{file});
    EXPECT_EQ(View()->FindProjectForFile((m_temp / "work/demo/脚本/demo.lua").string()), file);

    // The same name again: the folder exists.
    NewProjectFromMenu("demo");
    EXPECT_EQ(Boxes().back(), "创建项目失败");
    EXPECT_EQ(Tree()->GetChildrenCount(Tree()->GetRootItem(), false), 1u);
}

TEST_F(FileViewTest, OpenProjectTwiceFromTheMenu) {
    std::string file = NewProjectFromMenu("demo");
    m_dialogs.SetOpenChooser([file](const std::string&, std::vector<std::string>* paths) {
        paths->assign({file});
        return true;
    });
    MainMenu(ID_OPEN_PROJECT);
    EXPECT_EQ(Boxes().back(), "项目已经打开");
    EXPECT_EQ(Tree()->GetChildrenCount(Tree()->GetRootItem(), false), 1u);
}

TEST_F(FileViewTest, ItemCommandsKeepTreeAndFileTogether) {
    std::string file = NewProjectFromMenu("demo");
    fs::path scripts = m_temp / "work/demo/脚本";
    std::vector<std::pair<std::string, int>> newItems = {{"lib", 0}, {"util.lua", 1}};
    m_dialogs.AnswerModal<CNewFileDlg>([&newItems](CNewFileDlg& dialog) {
        dialog.name = newItems.front().first;
        dialog.type = newItems.front().second;
        newItems.erase(newItems.begin());
        return wxID_OK;
    });
    WriteFileBytes(m_temp / "outside/extra.lua", "print(1)");
    m_dialogs.SetOpenChooser([this](const std::string&, std::vector<std::string>* files) {
        const std::string filter = m_dialogs.LastFilter();
        EXPECT_EQ(filter, "脚本文件 (*.lua)|*.lua||");
        files->push_back((m_temp / "outside/extra.lua").string());
        return true;
    });

    Select("demo/脚本");
    Command(kCmdNewItem);
    Select("demo/脚本/lib");
    Command(kCmdNewItem);
    EXPECT_TRUE(fs::is_regular_file(scripts / "lib/util.lua"));
    Select("demo/脚本");
    Command(kCmdAddExistingItem);
    EXPECT_EQ(ReadFileBytes(scripts / "extra.lua"), "print(1)");
    ExpectTreeMatchesFile(file);

    View()->RenameItem(Find("demo/脚本/extra.lua"), "more.lua");
    EXPECT_TRUE(PumpUntilQuiet());
    EXPECT_TRUE(fs::exists(scripts / "more.lua"));
    EXPECT_TRUE(Find("demo/脚本/more.lua").IsOk());
    View()->RenameItem(Find("demo/脚本/more.lua"), "../up.lua");
    EXPECT_TRUE(fs::exists(scripts / "more.lua"));
    ExpectTreeMatchesFile(file);

    // Remove: asked, answered no, nothing happens; answered yes, gone from the tree only.
    Select("demo/脚本/more.lua");
    Answer(wxNO);
    Command(kCmdRemoveItem);
    EXPECT_TRUE(Find("demo/脚本/more.lua").IsOk());
    Answer(wxYES);
    Command(kCmdRemoveItem);
    EXPECT_EQ(Boxes().back(), "确认移除吗");
    EXPECT_FALSE(Find("demo/脚本/more.lua").IsOk());
    EXPECT_TRUE(fs::exists(scripts / "more.lua"));

    // Delete names what it deletes.
    Select("demo/脚本/lib");
    Answer(wxYES);
    Command(kCmdDeleteItem);
    EXPECT_EQ(Boxes().back(), "确认删除吗\n" + (scripts / "lib").string());
    EXPECT_FALSE(fs::exists(scripts / "lib"));
    ExpectTreeMatchesFile(file);
}

TEST_F(FileViewTest, ContextMenuOnlyOnItems) {
    NewProjectFromMenu("demo");
    EXPECT_TRUE(PumpUntilQuiet());
    EXPECT_EQ(View()->PrepareContextMenu(wxDefaultPosition), nullptr);
    wxRect rect;
    wxTreeItemId entry = Find("demo/脚本/demo.lua");
    Tree()->EnsureVisible(entry);
    EXPECT_TRUE(PumpUntilQuiet());
    ASSERT_TRUE(Tree()->GetBoundingRect(entry, rect, true));
    std::unique_ptr<wxMenu> menu =
        View()->PrepareContextMenu(Tree()->ClientToScreen(rect.GetPosition() + wxPoint(2, 2)));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Tree()->GetSelection(), entry);
    EXPECT_FALSE(menu->IsEnabled(CFileView::CommandWxId(kCmdDeleteItem)));
    EXPECT_TRUE(menu->IsEnabled(CFileView::CommandWxId(kCmdRenameItem)));
    EXPECT_TRUE(menu->IsEnabled(CFileView::CommandWxId(kCmdGeneratePlugin)));
    wxSize size = Tree()->GetClientSize();
    EXPECT_EQ(View()->PrepareContextMenu(Tree()->ClientToScreen(wxPoint(size.x - 2, size.y - 2))),
              nullptr);
}

class FileViewStartUpTest : public FileViewTest {
protected:
    void BeforeStart() override {
        fs::path folder = m_temp / "work/old";
        WriteFileBytes(folder / "脚本/old.lua", "");
        WriteFileBytes(folder / "资源/old.rc", "");
        WriteFileBytes(folder / "界面/old.ui", "");
        m_file = (folder / "old.kdproj").string();
        WriteFileBytes(m_file, "<kdproj projname=\"old\"><lua entry=\"old.lua\"/>"
                               "<rc entry=\"old.rc\"/><ui entry=\"old.ui\"/></kdproj>");
        m_broken = (m_temp / "work/broken/broken.kdproj").string();
        WriteFileBytes(m_broken, "<kdproj projname=\"broken\"><lua entry=\"b.lua\"");
        std::string list = m_programDir + "/hisproj.xml";
        AddRecentProject(list, m_file);
        AddRecentProject(list, (m_temp / "gone/gone.kdproj").string());
        AddRecentProject(list, m_broken);
        AddRecentProject(list, m_file);
    }
    std::string m_file, m_broken;
};

TEST_F(FileViewStartUpTest, ReopensListedProjects) {
    EXPECT_EQ(Tree()->GetChildrenCount(Tree()->GetRootItem(), false), 1u);
    EXPECT_TRUE(Find("old/插件/x86").IsOk());
    ExpectTreeMatchesFile(m_file);
    EXPECT_EQ(ReadRecentProjects(GetAppPath() + "hisproj.xml"),
              (std::vector<std::string>{m_file, m_broken, m_file}));
    // The broken one is named in the output pane, without a box at start-up.
    const std::string line = "无法打开项目文件:" + m_broken + "(不是有效的XML(第1行有误))";
    EXPECT_TRUE(PumpUntil([&] { return LogText().find(line) != std::string::npos; }, 5000))
        << LogText();
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FileViewTest, OpeningABrokenProjectSaysWhatIsWrongWithIt) {
    std::string file = (m_temp / "work/p/p.kdproj").string();
    WriteFileBytes(file, std::string("\xFF\xFE<\0k\0", 6));
    m_dialogs.SetOpenChooser([file](const std::string&, std::vector<std::string>* paths) {
        paths->assign({file});
        return true;
    });
    MainMenu(ID_OPEN_PROJECT);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"无法打开项目文件:" + file +
                                                "(是UTF-16编码,请存为GBK或UTF-8)"});
    EXPECT_EQ(Tree()->GetChildrenCount(Tree()->GetRootItem(), false), 0u);
}

TEST_F(FileViewTest, OpenDocumentsFollowTheirFiles) {
    NewProjectFromMenu("demo");
    fs::path scripts = m_temp / "work/demo/脚本";
    NewUtilScriptFromTree();
    wxDocManager* manager = wxDocManager::GetDocumentManager();
    auto openPaths = [manager] {
        std::vector<std::string> paths;
        for (wxDocument* doc : manager->GetDocumentsVector())
            paths.push_back(doc->GetFilename().utf8_string());
        return paths;
    };

    // Double click and the open command open the file as a script document.
    View()->OpenItem(Find("demo/脚本/util.lua"), false);
    PumpUntil([&] { return openPaths().size() == 1; });
    ASSERT_EQ(openPaths(), std::vector<std::string>{(scripts / "util.lua").string()});

    View()->RenameItem(Find("demo/脚本/util.lua"), "tools.lua");
    EXPECT_TRUE(PumpUntilQuiet());
    EXPECT_EQ(openPaths(), std::vector<std::string>{(scripts / "tools.lua").string()});

    // A changed document of a deleted file: asked about as closing its tab asks, then closed
    // with the file ("no": the changes go with it).
    manager->GetDocumentsVector()[0]->Modify(true);
    size_t boxes = Boxes().size();
    Select("demo/脚本/tools.lua");
    m_dialogs.Answer({wxYES, wxNO});
    Command(kCmdDeleteItem);
    PumpUntil([&] { return openPaths().empty(); });
    ASSERT_EQ(Boxes().size(), boxes + 2);
    EXPECT_EQ(Boxes().back(), "是否保存对 tools.lua 的更改?");
    EXPECT_TRUE(openPaths().empty());
    EXPECT_FALSE(fs::exists(scripts / "tools.lua"));
}

TEST_F(FileViewTest, ADocumentOpenedFromTheTreeIsTheOneSaved) {
    NewProjectFromMenu("demo");
    fs::path scripts = m_temp / "work/demo/脚本";
    NewUtilScriptFromTree();
    WriteFileBytes((scripts / "demo.lua").string(), "a = 1\r\n");
    WriteFileBytes((scripts / "util.lua").string(), "b = 2\r\n");

    wxUIActionSimulator sim;
    auto doubleClick = [&](const std::string& item) {
        wxTreeItemId id = Find(item);
        ASSERT_TRUE(id.IsOk()) << item;
        Tree()->EnsureVisible(id);
        EXPECT_TRUE(PumpUntilQuiet());
        wxRect rect;
        ASSERT_TRUE(Tree()->GetBoundingRect(id, rect, true));
        m_frame->Raise();
        sim.MouseMove(Tree()->ClientToScreen(rect.GetPosition() + wxPoint(4, rect.height / 2)));
        EXPECT_TRUE(PumpUntilQuiet());
        sim.MouseDblClick();
    };
    wxDocManager* manager = wxDocManager::GetDocumentManager();
    doubleClick("demo/脚本/demo.lua");
    ASSERT_TRUE(shell_test::PumpUntil([&] { return manager->GetDocumentsVector().size() == 1; }));
    doubleClick("demo/脚本/util.lua");
    ASSERT_TRUE(shell_test::PumpUntil([&] { return manager->GetDocumentsVector().size() == 2; }));
    EXPECT_TRUE(PumpUntilQuiet());

    // The newest document is the active view at once: its commands are enabled and act on it.
    auto* view = dynamic_cast<CvemtView*>(manager->GetCurrentView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument()->GetFilename().utf8_string(), (scripts / "util.lua").string());
    CScintillaCtrl* editor = view->GetCtrl();
    editor->SetFocus();
    ASSERT_TRUE(shell_test::PumpUntil([&] { return wxWindow::FindFocus() == editor; }));
    sim.Text("x");
    ASSERT_TRUE(shell_test::PumpUntil([&] { return view->GetDocument()->IsModified(); }));
    SetClipboardText("z");
    editor->SetSelection(0, 1);
    m_frame->UpdateCommandStates();
    for (int id : {ID_FILE_SAVE, ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_PASTE})
        EXPECT_TRUE(m_frame->GetMainToolBar()->GetToolEnabled(WxId(id))) << id;
    editor->SetSelection(1, 1);
    sim.KeyDown('S', wxMOD_CONTROL);
    sim.KeyUp('S', wxMOD_CONTROL);
    EXPECT_TRUE(shell_test::PumpUntil(
        [&] { return ReadFileBytes((scripts / "util.lua").string()) == "xb = 2\r\n"; }));

    // The toolbar's Save writes it too.
    sim.Text("y");
    ASSERT_TRUE(shell_test::PumpUntil([&] { return view->GetDocument()->IsModified(); }));
    wxAuiToolBar* bar = m_frame->GetMainToolBar();
    m_frame->UpdateCommandStates();
    wxRect save = bar->GetToolRect(WxId(ID_FILE_SAVE));
    sim.MouseMove(
        bar->ClientToScreen(save.GetPosition() + wxPoint(save.width / 2, save.height / 2)));
    EXPECT_TRUE(PumpUntilQuiet());
    sim.MouseClick();
    EXPECT_TRUE(shell_test::PumpUntil(
        [&] { return ReadFileBytes((scripts / "util.lua").string()) == "xyb = 2\r\n"; }));
    EXPECT_EQ(ReadFileBytes((scripts / "demo.lua").string()), "a = 1\r\n");
}

namespace {

class FileViewEditTest : public FileViewTest {
protected:
    // util.lua of a new project "demo", opened from the tree and typed into: "xb = 2\n" in the
    // editor, "b = 2\n" on disk.
    wxDocument* OpenModifiedUtil() {
        NewProjectFromMenu("demo");
        m_scripts = m_temp / "work/demo/脚本";
        NewUtilScriptFromTree();
        WriteFileBytes(m_scripts / "util.lua", "b = 2\n");
        View()->OpenItem(Find("demo/脚本/util.lua"), false);
        wxDocManager* manager = wxDocManager::GetDocumentManager();
        if (!PumpUntil([&] { return manager->GetDocumentsVector().size() == 1; }))
            return nullptr;
        auto* view = dynamic_cast<CvemtView*>(manager->GetCurrentView());
        if (!view)
            return nullptr;
        m_editor = view->GetCtrl();
        m_frame->Raise();
        m_editor->SetFocus();
        EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == m_editor; }));
        wxUIActionSimulator().Text("x");
        EXPECT_TRUE(PumpUntil([&] { return view->GetDocument()->IsModified(); }));
        EXPECT_TRUE(PumpUntilQuiet());
        return view->GetDocument();
    }
    size_t OpenCount() { return wxDocManager::GetDocumentManager()->GetDocumentsVector().size(); }

    fs::path m_scripts;
    CScintillaCtrl* m_editor = nullptr;
};

} // namespace

// 移除 of a script with unsaved edits asks as closing its tab asks: cancelled, nothing changes;
// saved, the edit is on disk before the tab closes.
TEST_F(FileViewEditTest, RemovingAModifiedScriptAsksToSave) {
    wxDocument* doc = OpenModifiedUtil();
    ASSERT_NE(doc, nullptr);
    Select("demo/脚本/util.lua");
    m_dialogs.ClearBoxes();
    m_dialogs.Answer({wxYES, wxCANCEL});
    Command(kCmdRemoveItem);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"确认移除吗", "是否保存对 util.lua 的更改?"}));
    ASSERT_EQ(OpenCount(), 1u);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(m_editor->GetAllText(), "xb = 2\n");
    EXPECT_TRUE(Find("demo/脚本/util.lua").IsOk());

    m_dialogs.Answer({wxYES, wxYES});
    Command(kCmdRemoveItem);
    EXPECT_TRUE(PumpUntil([&] { return OpenCount() == 0; }));
    EXPECT_EQ(ReadFileBytes(m_scripts / "util.lua"), "xb = 2\n");
    EXPECT_FALSE(Find("demo/脚本/util.lua").IsOk());
}

// A delete the disk refuses, after the author chose not to save: the document stays open with
// its edit, the file and the tree as they were.
TEST_F(FileViewEditTest, AFailedDeleteLosesNothing) {
    wxDocument* doc = OpenModifiedUtil();
    ASSERT_NE(doc, nullptr);
    testing_support::UndeletableFolder scripts(m_scripts);
    if (!scripts.reason())
        GTEST_SKIP() << "this file system cannot make a folder undeletable";
    Select("demo/脚本/util.lua");
    m_dialogs.ClearBoxes();
    m_dialogs.Answer({wxYES, wxNO});
    Command(kCmdDeleteItem);
    const std::string path = (m_scripts / "util.lua").string();
    ASSERT_EQ(Boxes().size(), 3u);
    EXPECT_EQ(Boxes()[1], "是否保存对 util.lua 的更改?");
    EXPECT_EQ(Boxes()[2], "不能删除" + path + "\n" + std::strerror(scripts.reason()));
    ASSERT_EQ(OpenCount(), 1u);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(m_editor->GetAllText(), "xb = 2\n");
    EXPECT_EQ(ReadFileBytes(path), "b = 2\n");
    EXPECT_TRUE(Find("demo/脚本/util.lua").IsOk());
}

// A project opened again through a link to its folder is the one already open, brought forward;
// a file reached through the link is the tab already open, from the tree, the output pane's
// road or the open command alike.
TEST_F(FileViewTest, AProjectOpenedThroughALinkIsOneRoot) {
    const std::string file = NewProjectFromMenu("demo");
    fs::create_directory_symlink(m_temp / "work/demo", m_temp / "link");
    const std::string linked = (m_temp / "link/demo.kdproj").string();
    m_dialogs.SetOpenChooser([linked](const std::string&, std::vector<std::string>* paths) {
        paths->assign({linked});
        return true;
    });
    Tree()->UnselectAll();
    MainMenu(ID_OPEN_PROJECT);
    EXPECT_EQ(Boxes().back(), "项目已经打开");
    EXPECT_EQ(Tree()->GetChildrenCount(Tree()->GetRootItem(), false), 1u);
    EXPECT_EQ(Tree()->GetSelection(), Find("demo"));

    wxDocManager* manager = wxDocManager::GetDocumentManager();
    View()->OpenItem(Find("demo/脚本/demo.lua"), false);
    ASSERT_TRUE(PumpUntil([&] { return manager->GetDocumentsVector().size() == 1; }));
    const std::string through = (m_temp / "link/脚本/demo.lua").string();
    EXPECT_EQ(m_frame->OpenDocumentAtLine(through, 0, kDocScript), 1);
    m_dialogs.SetOpenChooser([through](const std::string&, std::vector<std::string>* paths) {
        paths->assign({through});
        return true;
    });
    manager->CreateDocument(wxString(), 0);
    EXPECT_TRUE(PumpUntilQuiet());
    ASSERT_EQ(manager->GetDocumentsVector().size(), 1u);
    EXPECT_EQ(manager->GetDocumentsVector()[0]->GetFilename().utf8_string(),
              (m_temp / "work/demo/脚本/demo.lua").string());
    EXPECT_EQ(m_frame->FindProjectForFile(through), file);
    m_dialogs.SetOpenChooser(nullptr);
}
