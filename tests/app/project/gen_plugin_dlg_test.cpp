// The plug-in generator in the running program: the function list, the function-information
// box, generation and its errors, and the main frame's "generate plug-in" handler.

#include "project/gen_plugin_dlg.h"

#include <wx/docview.h>
#include <wx/textctrl.h>

#include "project/core/plugin_file.h"
#include "project/core/project_create.h"
#include "project/file_view.h"
#include "tests/app/shell_fixture.h"

namespace fs = std::filesystem;
using shell_test::PumpUntil;
using shell_test::PumpUntilQuiet;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

constexpr char kScript[] = "function alpha(a)\n  return a\nend\n\n"
                           "function beta()\nend\n";

std::string Utf8(const wxString& text) {
    return text.utf8_string();
}

std::vector<std::string> Names(const std::vector<PluginFunctionRow>& rows) {
    std::vector<std::string> names;
    for (const PluginFunctionRow& row : rows)
        names.push_back(row.name);
    return names;
}

class GenPluginDlgTest : public shell_test::ShellTest {
protected:
    void SetUp() override {
        shell_test::ShellTest::SetUp();
        m_scripts = m_temp / "demo" / "脚本";
        m_script = (m_scripts / "tools.lua").string();
        m_plugin = (m_scripts / "tools.luae").string();
        WriteFileBytes(m_script, kScript);
    }

    std::unique_ptr<CGenPluginDlg> Open(const std::string& script) {
        auto dialog = std::make_unique<CGenPluginDlg>(m_frame, m_dialogs, m_desktop);
        dialog->SetListener(m_frame);
        dialog->SetScriptPath(script);
        dialog->SetWorkFolder((m_temp / "work").string());
        dialog->TransferDataToWindow();
        return dialog;
    }

    std::map<std::string, Symbol> Described(const std::string& path) {
        PluginFile plugin;
        std::map<std::string, Symbol> symbols;
        if (plugin.LoadPluginFile(path))
            plugin.ParsePluginApi(&symbols);
        return symbols;
    }

    // Answers the function-information box from inside its modal loop.
    void AnswerInfo(std::function<void(CAddFunInfoDlg&)> act) {
        m_dialogs.AnswerModal<CAddFunInfoDlg>([act](CAddFunInfoDlg& box) {
            box.CallAfter([&box, act] { act(box); });
            return box.ShowModal();
        });
    }

    fs::path m_scripts;
    std::string m_script;
    std::string m_plugin;
};

TEST_F(GenPluginDlgTest, ListsTheScriptsFunctionsWithTheirStoredDescriptions) {
    // A plug-in from an earlier generation, describing alpha and a function since removed.
    ASSERT_EQ(GeneratePlugin(m_script, m_plugin,
                             {{"alpha", "旧说明", "alpha(1)"}, {"gone", "已删除", "gone()"}},
                             (m_temp / "work").string(), nullptr),
              GenPluginResult::kDone);

    auto dialog = Open(m_script);
    EXPECT_EQ(Utf8(dialog->GetTitle()), "生成插件");
    EXPECT_EQ(Utf8(dialog->sourceEdit()->GetValue()), m_script);
    EXPECT_EQ(Utf8(dialog->outputEdit()->GetValue()), m_plugin);
    EXPECT_FALSE(dialog->outputEdit()->IsEditable());

    CPluginListCtrl* list = dialog->list();
    const char* titles[] = {"函数名", "方法说明", "例子", "编辑", "删除"};
    ASSERT_EQ(list->GetNumberCols(), 5);
    for (int col = 0; col < 5; ++col)
        EXPECT_EQ(Utf8(list->GetColLabelValue(col)), titles[col]);
    EXPECT_EQ(list->GetDefaultRowSize(), CPluginListCtrl::kRowHeight);

    ASSERT_EQ(list->GetNumberRows(), 2);
    const char* cells[2][5] = {{"alpha", "旧说明", "alpha(1)", "编辑", "删除"},
                               {"beta", "", "", "编辑", "删除"}};
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 5; ++col)
            EXPECT_EQ(Utf8(list->GetCellValue(row, col)), cells[row][col]) << row << "," << col;
    EXPECT_EQ(Names(dialog->GetRows()), (std::vector<std::string>{"alpha", "beta"}));

    // Generating again drops the removed function's description.
    dialog->OnOK();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"插件生成成功"});
    std::map<std::string, Symbol> described = Described(m_plugin);
    EXPECT_EQ(described.size(), 2u);
    EXPECT_EQ(described.count("gone"), 0u);
    EXPECT_EQ(described["alpha"].tip, "旧说明");
}

TEST_F(GenPluginDlgTest, EditAndDeleteButtonsChangeTheRows) {
    auto dialog = Open(m_script);
    CPluginListCtrl* list = dialog->list();

    std::vector<std::string> shown;
    bool stayedOpen = false;
    AnswerInfo([&](CAddFunInfoDlg& box) {
        shown = {Utf8(box.GetTitle()), Utf8(box.nameEdit()->GetValue()),
                 Utf8(box.descriptionEdit()->GetValue()), Utf8(box.exampleEdit()->GetValue())};
        box.descriptionEdit()->SetValue("a/>b");
        box.OnOK();
        stayedOpen = box.IsModal();
        box.descriptionEdit()->SetValue(wxString::FromUTF8("返回 a > 0"));
        box.exampleEdit()->SetValue("alpha(2)");
        box.OnOK();
    });
    list->ClickCell(0, CPluginListCtrl::kEditColumn);
    EXPECT_EQ(shown, (std::vector<std::string>{"添加或修改函数信息", "alpha", "", ""}));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"字符串中包含< 或者 />是非法的"});
    EXPECT_EQ(dialog->GetRows()[0].tip, "返回 a > 0");
    EXPECT_EQ(dialog->GetRows()[0].demo, "alpha(2)");
    EXPECT_EQ(Utf8(list->GetCellValue(0, 1)), "返回 a > 0");
    EXPECT_EQ(Utf8(list->GetCellValue(0, 2)), "alpha(2)");

    // Cleared edits keep the earlier texts; a cancel changes nothing.
    AnswerInfo([](CAddFunInfoDlg& box) {
        box.descriptionEdit()->Clear();
        box.exampleEdit()->SetValue("alpha(3)");
        box.OnOK();
    });
    list->ClickCell(0, CPluginListCtrl::kEditColumn);
    EXPECT_EQ(dialog->GetRows()[0].tip, "返回 a > 0");
    EXPECT_EQ(dialog->GetRows()[0].demo, "alpha(3)");
    AnswerInfo([](CAddFunInfoDlg& box) {
        box.descriptionEdit()->SetValue("ignored");
        box.EndModal(wxID_CANCEL);
    });
    list->ClickCell(0, CPluginListCtrl::kEditColumn);
    EXPECT_EQ(dialog->GetRows()[0].tip, "返回 a > 0");

    // Clicks outside the buttons do nothing; "删除" removes the row.
    list->ClickCell(1, 0);
    list->ClickCell(5, CPluginListCtrl::kDeleteColumn);
    EXPECT_EQ(list->GetNumberRows(), 2);
    list->ClickCell(1, CPluginListCtrl::kDeleteColumn);
    EXPECT_EQ(Names(dialog->GetRows()), std::vector<std::string>{"alpha"});
    ASSERT_EQ(list->GetNumberRows(), 1);
    EXPECT_EQ(Utf8(list->GetCellValue(0, 0)), "alpha");

    // The plug-in holds what the list shows, and its code runs as the script.
    m_dialogs.ClearBoxes();
    dialog->OnOK();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"插件生成成功"});
    PluginFile plugin;
    ASSERT_TRUE(plugin.LoadPluginFile(m_plugin));
    EXPECT_FALSE(plugin.code.empty());
    std::map<std::string, Symbol> described = Described(m_plugin);
    ASSERT_EQ(described.size(), 1u);
    EXPECT_EQ(described["alpha"].tip, "返回 a > 0");
    EXPECT_EQ(described["alpha"].demo, "alpha(3)");
}

TEST_F(GenPluginDlgTest, ButtonCellsActWhenReleasedOverThePressedCell) {
    auto dialog = Open(m_script);
    dialog->Show();
    ASSERT_TRUE(PumpUntil([&] { return dialog->IsShownOnScreen(); }));
    ASSERT_TRUE(PumpUntilQuiet());
    CPluginListCtrl* list = dialog->list();
    wxWindow* cells = list->GetGridWindow();
    auto centre = [&](int row, int col) {
        wxRect rect = list->CellToRect(row, col);
        return list->CalcScrolledPosition(rect.GetPosition()) +
               wxPoint(rect.width / 2, rect.height / 2);
    };
    auto mouse = [&](wxEventType type, const wxPoint& at) {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetEventObject(cells);
        event.m_leftDown = type != wxEVT_LEFT_UP;
        cells->GetEventHandler()->ProcessEvent(event);
    };

    // Pressed on "删除" and dragged off: no delete.
    mouse(wxEVT_LEFT_DOWN, centre(1, CPluginListCtrl::kDeleteColumn));
    EXPECT_TRUE(list->IsCellPressed(1, CPluginListCtrl::kDeleteColumn));
    mouse(wxEVT_MOTION, centre(1, 2));
    EXPECT_FALSE(list->IsCellPressed(1, CPluginListCtrl::kDeleteColumn));
    mouse(wxEVT_LEFT_UP, centre(1, 2));
    EXPECT_TRUE(PumpUntilQuiet());
    EXPECT_EQ(list->GetNumberRows(), 2);

    // Pressed and released on it: the row goes.
    mouse(wxEVT_LEFT_DOWN, centre(1, CPluginListCtrl::kDeleteColumn));
    mouse(wxEVT_LEFT_UP, centre(1, CPluginListCtrl::kDeleteColumn));
    EXPECT_TRUE(PumpUntil([&] { return list->GetNumberRows() == 1; }, 2000));
    EXPECT_EQ(Names(dialog->GetRows()), std::vector<std::string>{"alpha"});
    dialog->Hide();
}

TEST_F(GenPluginDlgTest, ErrorsAndThePathChoice) {
    // A syntax error: the compile box, and the earlier plug-in is left as it was.
    WriteFileBytes(m_plugin, "earlier plug-in");
    WriteFileBytes(m_script, "function alpha(\n");
    auto broken = Open(m_script);
    broken->OnOK();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"生成插件失败，源码有错误请先编译确认"});
    EXPECT_EQ(ReadFileBytes(m_plugin), "earlier plug-in");

    // "设置路径": a name without extension gets ".luae"; a cancel keeps the path.
    WriteFileBytes(m_script, "");
    auto dialog = Open(m_script);
    std::string chosen = (m_temp / "out" / "mine").string();
    bool answer = true;
    m_dialogs.SetSaveChooser([&](const std::string&, std::string* path) {
        *path = chosen;
        return answer;
    });
    dialog->OnSetPath();
    EXPECT_EQ(Utf8(dialog->outputEdit()->GetValue()), chosen + ".luae");
    answer = false;
    dialog->OnSetPath();
    EXPECT_EQ(Utf8(dialog->outputEdit()->GetValue()), chosen + ".luae");

    // A script without functions gives a plug-in with the category alone.
    fs::create_directories(m_temp / "out");
    m_dialogs.ClearBoxes();
    dialog->OnOK();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"插件生成成功"});
    PluginFile plugin;
    ASSERT_TRUE(plugin.LoadPluginFile(chosen + ".luae"));
    EXPECT_NE(plugin.description.find("plugin"), std::string::npos);
    EXPECT_EQ(plugin.description.find("<element"), std::string::npos);

    // An empty path is refused.
    m_dialogs.ClearBoxes();
    dialog->outputEdit()->ChangeValue("");
    dialog->OnOK();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"生成路径不能为空，请选择生成位置"});
}

TEST_F(GenPluginDlgTest, ExplorerItemSavesChecksAndOpensTheGenerator) {
    std::string projectFile;
    fs::create_directories(m_temp / "projects");
    ASSERT_TRUE(CreateProject((m_temp / "projects").string(), "demo", &projectFile));
    m_scripts = fs::path(projectFile).parent_path() / "脚本";
    m_script = (m_scripts / "demo.lua").string();
    WriteFileBytes(m_script, kScript);
    CFileView* view = m_frame->GetFileView();
    ASSERT_EQ(view->OpenProject(projectFile, false), OpenProjectResult::kOpened);
    ASSERT_EQ(m_frame->OpenDocumentAtLine(m_script, 0, kDocScript), 1);
    PumpUntil([] { return wxDocManager::GetDocumentManager()->GetCurrentDocument() != nullptr; });
    wxDocument* doc = wxDocManager::GetDocumentManager()->GetCurrentDocument();
    ASSERT_NE(doc, nullptr);
    doc->Modify(true);

    std::vector<std::string> opened;
    m_dialogs.AnswerModal<CGenPluginDlg>([&](CGenPluginDlg& dialog) {
        opened.push_back(dialog.GetScriptPath());
        EXPECT_EQ(dialog.GetListener(), static_cast<IScriptEvent*>(m_frame));
        return static_cast<int>(wxID_CANCEL);
    });
    // The explorer's item: select the script and generate.
    wxTreeCtrl* tree = view->GetTree();
    std::function<wxTreeItemId(const wxTreeItemId&)> find = [&](const wxTreeItemId& at) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree->GetFirstChild(at, cookie); c.IsOk();
             c = tree->GetNextChild(at, cookie)) {
            if (tree->GetItemText(c) == "demo.lua")
                return c;
            wxTreeItemId below = find(c);
            if (below.IsOk())
                return below;
        }
        return wxTreeItemId();
    };
    wxTreeItemId item = find(tree->GetRootItem());
    ASSERT_TRUE(item.IsOk());
    tree->SelectItem(item);
    view->OnGeneratePlugin();
    EXPECT_EQ(opened, std::vector<std::string>{m_script});
    EXPECT_FALSE(doc->IsModified()); // saved before the check

    // A syntax error: one line in the output pane, relative to the project, and no dialog.
    doc->Modify(false);
    WriteFileBytes(m_script, "function alpha(a)\n  return a +\nend\n");
    m_frame->OnGenPlugin(m_script);
    EXPECT_EQ(opened.size(), 1u);
    std::string log = LogText();
    EXPECT_NE(log.find("脚本/demo.lua"), std::string::npos) << log;
    EXPECT_NE(log.find("3"), std::string::npos) << log;
    EXPECT_TRUE(Boxes().empty());

    // A script that cannot be read: the loader's reason as a plain line.
    m_frame->OnGenPlugin((m_scripts / "missing.lua").string());
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_NE(LogText().find("No such file or directory"), std::string::npos) << LogText();
}

} // namespace
