// The UI palette pane against the program's own documents: what the palette lists, what a
// click inserts into the active layout, and the preview button.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <wx/defs.h> // before wx/aui/tabmdi.h, which needs the set-up macros

#include <wx/aui/tabmdi.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include "device/core/script_mgr.h"
#include "editor/core/code_text.h"
#include "editor/core/palette_items.h"
#include "editor/core/palette_layout.h"
#include "editor/toolbox_ctrl.h"
#include "editor/ui_toolbox_wnd.h"
#include "luamodel/symbol_library.h"
#include "platform/shell.h"
#include "platform/ui_helpers.h"
#include "project/core/project_file.h"
#include "project/file_view.h"
#include "tests/app/editor/editor_fixture.h"

namespace {

using editor_test::EditorTest;
using editor_test::PumpUntil;
using editor_test::PumpUntilQuiet;
using editor_test::TextOf;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// What the preview handed to the archive builder (the device is not involved).
struct PreviewCall {
    std::string layout;
    std::string resources;
};
std::mutex g_previewLock;
std::vector<PreviewCall> g_previews;

void RecordPreview(std::mutex*, const char* layout, const char* resources, std::string* out) {
    std::lock_guard<std::mutex> hold(g_previewLock);
    g_previews.push_back({layout, resources});
    out->clear();
}

class UiToolBoxWndTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        if (HasFatalFailure())
            return;
        m_host = new wxFrame(m_frame, wxID_ANY, "palette", wxDefaultPosition, wxSize(240, 420));
        m_pane = new CUIToolBoxWnd(m_host, *m_frame);
        m_host->Show();
        ASSERT_TRUE(PumpUntil([&] { return m_host->IsShownOnScreen(); }));
        ASSERT_TRUE(PumpUntilQuiet());
        {
            std::lock_guard<std::mutex> hold(g_previewLock);
            g_previews.clear();
        }
        DeviceScripts()->SetPackFunctions(nullptr, RecordPreview);
    }
    void TearDown() override {
        PumpUntil([] { return DeviceScripts()->IsPreviewIdle(); });
        DeviceScripts()->SetPackFunctions(nullptr, nullptr);
        if (m_host)
            m_host->Destroy();
        EditorTest::TearDown();
    }

    CToolElement* Item(const std::string& caption) {
        for (const auto& group : m_pane->GetPalette()->GetGroups()) {
            if (group->GetName() == caption)
                return group.get();
            for (const auto& item : group->GetChildren())
                if (item->GetName() == caption)
                    return item.get();
        }
        return nullptr;
    }
    void Click(const std::string& caption) {
        CToolElement* element = Item(caption);
        ASSERT_NE(element, nullptr) << caption;
        ASSERT_FALSE(element->GetRect().IsEmpty()) << caption;
        m_pane->GetPalette()->ClickAt(element->GetRect().GetPosition() + wxPoint(20, 5));
    }
    void Activate(CvemtView* view) {
        if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(view->GetFrame()))
            child->Activate();
        ASSERT_TRUE(PumpUntil([&] { return GetActiveView() == view; }));
        ASSERT_EQ(GetActiveView(), view);
    }
    // The library's snippet as a document without line ends of its own takes it: in CR LF.
    std::string Snippet(const std::string& element) {
        std::vector<Symbol*> elements;
        m_frame->Symbols().GetSymbolsOfKind(elements, kSymbolUiElement);
        for (const Symbol* s : elements)
            if (s->name == element)
                return ConvertLineEnds(s->data, "\r\n");
        return std::string();
    }
    std::vector<PreviewCall> Previews() {
        std::lock_guard<std::mutex> hold(g_previewLock);
        return g_previews;
    }

    wxFrame* m_host = nullptr;
    CUIToolBoxWnd* m_pane = nullptr;
};

TEST_F(UiToolBoxWndTest, PaletteListsTheElementGroupsWithButtonSelected) {
    std::vector<std::string> rows;
    for (const auto& group : m_pane->GetPalette()->GetGroups()) {
        rows.push_back("[" + group->GetName() + "]" + (group->IsExpanded() ? "+" : ""));
        for (const auto& item : group->GetChildren())
            rows.push_back(item->GetName() + ":" + std::to_string(item->GetType()));
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"[控件]+", "按钮:11", "文字框:1", "输入框:0",
                                              "下拉框:6", "多选框:3", "单选框:4", "[布局]+",
                                              "窗口:7", "标签页:8", "水平布局:10", "垂直布局:9"}));
    ASSERT_NE(m_pane->GetPalette()->GetSelected(), nullptr);
    EXPECT_EQ(m_pane->GetPalette()->GetSelected()->GetName(), "按钮");
    EXPECT_EQ(m_pane->GetPalette()->GetId(), IDC_UI_TOOLBOX);
    EXPECT_EQ(m_pane->GetPreviewButton()->GetId(), IDC_UI_PREVIEW);
    EXPECT_EQ(m_pane->GetPreviewButton()->GetLabel(), wxString::FromUTF8("预览"));
    // Rows: 16 pixels a group, 20 an item, inset 3 pixels from the sides.
    const wxRect group = Item("控件")->GetRect();
    const wxRect first = Item("按钮")->GetRect();
    EXPECT_EQ(group, wxRect(3, 0, m_pane->GetPalette()->GetClientSize().x - 6, 16));
    EXPECT_EQ(first.y, 16);
    EXPECT_EQ(first.height, 20);
    // The palette above, the button in the bottom 30 pixels.
    wxSize client = m_pane->GetClientSize();
    EXPECT_EQ(m_pane->GetPalette()->GetSize(), wxSize(client.x, client.y - 35));
    EXPECT_EQ(m_pane->GetPreviewButton()->GetRect(), wxRect(5, client.y - 30, client.x - 10, 25));
}

TEST_F(UiToolBoxWndTest, ClickingAnItemInsertsTheLibrarysSnippetAtTheCaret) {
    CvemtView* layout = OpenBytes("p.ui", "AB");
    ASSERT_NE(layout, nullptr);
    Activate(layout);
    CScintillaCtrl* e = layout->GetEditor();
    for (const PaletteItemDef& item : PaletteItems()) {
        e->SetText("AB");
        e->GotoPos(1);
        Click(item.caption);
        std::string snippet = Snippet(item.element);
        ASSERT_FALSE(snippet.empty()) << item.element;
        EXPECT_EQ(TextOf(e), "A" + snippet + "B") << item.caption;
    }
    // "文字框" is the library's "文本框".
    e->SetText("");
    Click("文字框");
    EXPECT_EQ(TextOf(e), Snippet("文本框"));
    // Clicking the selected item again inserts again.
    e->SetText("");
    Click("按钮");
    Click("按钮");
    EXPECT_EQ(TextOf(e), Snippet("按钮") + Snippet("按钮"));
    layout->GetDocument()->Modify(false);
}

TEST_F(UiToolBoxWndTest, AMouseClickOnTheListInsertsToo) {
    CvemtView* layout = OpenBytes("m.ui", "");
    ASSERT_NE(layout, nullptr);
    Activate(layout);
    CToolElement* item = Item("标签页");
    ASSERT_NE(item, nullptr);
    m_host->Raise();
    wxPoint screen =
        m_pane->GetPalette()->ClientToScreen(item->GetRect().GetPosition() + wxPoint(30, 8));
    wxUIActionSimulator sim;
    sim.MouseMove(screen);
    ASSERT_TRUE(PumpUntilQuiet());
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return !TextOf(layout->GetEditor()).empty(); }, 3000));
    EXPECT_EQ(TextOf(layout->GetEditor()), Snippet("标签页"));
    EXPECT_EQ(m_pane->GetPalette()->GetSelected(), item);
    layout->GetDocument()->Modify(false);
}

// Inserts follow one another in the order they were made, by clicks and by a double click, which
// inserts once: the caret stands after each inserted element.
TEST_F(UiToolBoxWndTest, InsertsFollowEachOtherAndADoubleClickInsertsOnce) {
    CvemtView* layout = OpenBytes("d.ui", "");
    ASSERT_NE(layout, nullptr);
    Activate(layout);
    CScintillaCtrl* e = layout->GetEditor();
    Click("按钮");
    Click("文字框");
    EXPECT_EQ(TextOf(e), Snippet("按钮") + Snippet("文本框"));
    EXPECT_EQ(e->GetCurrentPos(), e->GetLength());

    e->SetText("");
    m_host->Raise();
    wxUIActionSimulator sim;
    auto mouseTo = [&](const std::string& caption) {
        CToolElement* item = Item(caption);
        ASSERT_NE(item, nullptr);
        sim.MouseMove(
            m_pane->GetPalette()->ClientToScreen(item->GetRect().GetPosition() + wxPoint(30, 8)));
        ASSERT_TRUE(PumpUntil([&] {
            return m_pane->GetPalette()->ScreenToClient(wxGetMousePosition()).y ==
                   item->GetRect().y + 8;
        }));
    };
    mouseTo("单选框");
    sim.MouseDblClick();
    // A click on another item after it: once its element is in, the double click is all done.
    mouseTo("标签页");
    sim.MouseClick();
    const std::string expected = Snippet("单选框") + Snippet("标签页");
    ASSERT_TRUE(PumpUntil([&] { return TextOf(e).size() >= expected.size(); }, 3000));
    EXPECT_EQ(TextOf(e), expected);
    layout->GetDocument()->Modify(false);
}

TEST_F(UiToolBoxWndTest, GroupsToggleAndNothingElseIsInserted) {
    CvemtView* layout = OpenBytes("g.ui", "");
    ASSERT_NE(layout, nullptr);
    Activate(layout);
    CToolBoxCtrl* palette = m_pane->GetPalette();
    const wxRect buttonRow = Item("按钮")->GetRect();
    Click("控件");
    EXPECT_FALSE(Item("控件")->IsExpanded());
    EXPECT_TRUE(Item("按钮")->GetRect().IsEmpty());
    // The next group moves up to follow the collapsed one, and the old item row hits nothing
    // of the collapsed group.
    EXPECT_EQ(Item("布局")->GetRect().y, 16);
    CToolElement* hit = palette->HitTest(buttonRow.GetPosition() + wxPoint(20, 5));
    EXPECT_TRUE(hit == nullptr || hit->GetParent() != Item("控件"));
    EXPECT_EQ(TextOf(layout->GetEditor()), "");
    Click("控件");
    EXPECT_TRUE(Item("控件")->IsExpanded());
    EXPECT_EQ(Item("按钮")->GetRect(), buttonRow);
    // Empty space below the rows keeps the selection.
    Click("窗口");
    CToolElement* selected = palette->GetSelected();
    palette->ClickAt(wxPoint(20, palette->GetClientSize().y - 2));
    EXPECT_EQ(palette->GetSelected(), selected);
    layout->GetDocument()->Modify(false);
}

TEST_F(UiToolBoxWndTest, ThePaletteScrollsOnlyWhenItsRowsDoNotFit) {
    CToolBoxCtrl* palette = m_pane->GetPalette();
    EXPECT_EQ(palette->GetScroll().totalRows, 0);
    EXPECT_EQ(palette->ScrollTo(PaletteScrollAction::kLineDown), 0);
    EXPECT_EQ(Item("控件")->GetRect().y, 0);

    m_host->SetClientSize(240, 35 + 100); // a list 100 pixels high: 6 page rows of 12
    ASSERT_TRUE(PumpUntil([&] { return palette->GetClientSize().y == 100; }));
    ASSERT_EQ(palette->GetClientSize().y, 100);
    EXPECT_EQ(palette->GetScroll().pageRows, 6);
    EXPECT_EQ(palette->GetScroll().totalRows, 12);
    EXPECT_EQ(palette->ScrollTo(PaletteScrollAction::kLineDown), 1);
    EXPECT_EQ(Item("控件")->GetRect().y, -20);
    EXPECT_EQ(palette->ScrollTo(PaletteScrollAction::kBottom), 7);
    EXPECT_EQ(Item("垂直布局")->GetRect().y, 16 + 6 * 20 + 16 + 3 * 20 - 7 * 20);
    EXPECT_EQ(palette->ScrollTo(PaletteScrollAction::kTop), 0);
}

TEST_F(UiToolBoxWndTest, GroupsAndItemsBelongToOnePlaceOnly) {
    auto* palette = new CToolBoxCtrl;
    ASSERT_TRUE(palette->Create(0, wxRect(0, 0, 200, 200), m_host, 99));
    auto* first = new CToolElement("一");
    auto* second = new CToolElement("二");
    EXPECT_EQ(palette->AddGroup(first), 0);
    EXPECT_EQ(palette->AddGroup(second), 1);
    EXPECT_EQ(palette->AddGroup(first), -1); // already here
    auto* item = new CToolElement("项", 11, 376);
    ASSERT_TRUE(first->AddSubItem(item));
    EXPECT_EQ(item->GetOwner(), palette);
    EXPECT_FALSE(second->AddSubItem(item)); // already an item of a group
    auto* loose = new CToolElement("散", 1, 320);
    EXPECT_FALSE(item->AddSubItem(loose));   // an item holds no items
    EXPECT_FALSE(first->AddSubItem(second)); // a group is no item
    delete loose;
    palette->SelectDefaultItem();
    EXPECT_EQ(palette->GetSelected(), item);
    palette->Destroy();
}

TEST_F(UiToolBoxWndTest, AScriptViewOrNoViewTakesNothing) {
    Click("按钮"); // no document open: nothing happens
    CvemtView* script = OpenBytes("s.lua", "x");
    ASSERT_NE(script, nullptr);
    Activate(script);
    Click("按钮");
    EXPECT_EQ(TextOf(script->GetEditor()), "x");
}

TEST_F(UiToolBoxWndTest, PreviewButtonIsEnabledExactlyWhileConnected) {
    wxButton* button = m_pane->GetPreviewButton();
    for (bool connected : {false, true, false}) {
        auto state = std::make_unique<FixedDeviceState>();
        state->connected = connected;
        GetApp()->SetDeviceState(std::move(state));
        button->UpdateWindowUI();
        EXPECT_EQ(button->IsEnabled(), connected);
    }
}

TEST_F(UiToolBoxWndTest, PreviewNeedsALayoutAndSavesTheActiveDocumentFirst) {
    m_pane->PreviewUi();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"请先打开一个UI文件"});

    CvemtView* script = OpenBytes("a.lua", "x");
    ASSERT_NE(script, nullptr);
    Activate(script);
    script->GetEditor()->AddText("y");
    m_pane->PreviewUi();
    EXPECT_EQ(ReadFileBytes(m_temp / "a.lua"), "yx");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"请先打开一个UI文件", "请先打开一个UI文件"}));
    EXPECT_TRUE(Previews().empty());

    // A layout outside every open project is saved and then left alone.
    CvemtView* loose = OpenBytes("loose.ui", "<a/>");
    ASSERT_NE(loose, nullptr);
    Activate(loose);
    loose->GetEditor()->AddText("<b/>");
    m_pane->PreviewUi();
    EXPECT_EQ(ReadFileBytes(m_temp / "loose.ui"), "<b/><a/>");
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_TRUE(DeviceScripts()->IsPreviewIdle());
    EXPECT_TRUE(Previews().empty());
}

// A project named after its folder with one layout; the resource entry as given ("" leaves the
// attribute out).
std::string MakeLayoutProject(const std::filesystem::path& folder, const std::string& rcEntry) {
    std::filesystem::create_directories(folder / "界面");
    std::filesystem::create_directories(folder / "资源");
    std::filesystem::create_directories(folder / "脚本");
    WriteFileBytes(folder / "界面" / "main.ui", "<a/>");
    WriteFileBytes(folder / "脚本" / "main.lua", "");
    if (!rcEntry.empty()) {
        std::filesystem::create_directories((folder / "资源" / rcEntry).parent_path());
        WriteFileBytes(folder / "资源" / rcEntry, "");
    }
    ProjectFile project;
    project.has_name = true;
    project.name = folder.filename().string();
    ProjectGroup lua;
    lua.kind = kScriptGroup;
    lua.has_entry = true;
    lua.entry = "main.lua";
    lua.files = {"main.lua"};
    ProjectGroup rc;
    rc.kind = kResourceGroup;
    rc.has_entry = !rcEntry.empty();
    rc.entry = rcEntry;
    ProjectGroup ui;
    ui.kind = kUiGroup;
    ui.has_entry = true;
    ui.entry = "main.ui";
    ui.files = {"main.ui"};
    project.groups = {lua, rc, ui};
    std::string path = (folder / (project.name + ".kdproj")).string();
    EXPECT_TRUE(WriteProjectFile(path, project));
    return path;
}

TEST_F(UiToolBoxWndTest, PreviewSendsTheLayoutWithItsProjectsResourcePackage) {
    struct Case {
        const char* folder;
        const char* entry;
        bool dropRcGroup;      // the project file loses its "rc" element once open
        const char* resources; // below the project folder; "" for none
    } cases[] = {
        {"withrc", "res.rc", false, "资源/res.rc"},
        {"sub", "pack/r.rc", false, "资源/pack/r.rc"},
        {"norc", "res.rc", true, ""}, // the layout goes alone
    };
    for (const Case& c : cases) {
        std::filesystem::path folder = m_temp / c.folder;
        std::string project = MakeLayoutProject(folder, c.entry);
        ASSERT_EQ(m_frame->GetFileView()->OpenProject(project, false), OpenProjectResult::kOpened)
            << c.folder;
        if (c.dropRcGroup) {
            ProjectFile file;
            ASSERT_TRUE(ReadProjectFile(project, &file));
            auto rc =
                std::remove_if(file.groups.begin(), file.groups.end(),
                               [](const ProjectGroup& g) { return g.kind == kResourceGroup; });
            file.groups.erase(rc, file.groups.end());
            ASSERT_TRUE(WriteProjectFile(project, file));
        }
        std::string layoutPath = (folder / "界面" / "main.ui").string();
        CvemtView* layout = Open(layoutPath);
        ASSERT_NE(layout, nullptr);
        Activate(layout);
        {
            std::lock_guard<std::mutex> hold(g_previewLock);
            g_previews.clear();
        }
        m_pane->PreviewUi();
        ASSERT_TRUE(PumpUntil([&] { return !Previews().empty(); })) << c.folder;
        ASSERT_TRUE(PumpUntil([] { return DeviceScripts()->IsPreviewIdle(); }));
        std::vector<PreviewCall> calls = Previews();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].layout, layoutPath);
        EXPECT_EQ(calls[0].resources,
                  *c.resources ? (folder / c.resources).string() : std::string())
            << c.folder;
        layout->GetDocument()->Close();
        layout->GetDocument()->DeleteAllViews();
        EXPECT_TRUE(PumpUntilQuiet());
    }
    EXPECT_TRUE(Boxes().empty());
}

// The program's shell, less its device: a palette pane of a program without device services.
class ShellWithoutDevice : public IShell {
public:
    explicit ShellWithoutDevice(IShell& shell) : m_shell(shell) {}
    void AppendOutput(const std::string& text, int colour) override {
        m_shell.AppendOutput(text, colour);
    }
    void ShowFunctionHelp(const std::string& description, const std::string& example) override {
        m_shell.ShowFunctionHelp(description, example);
    }
    int OpenDocumentAtLine(const std::string& path, int line, int kind) override {
        return m_shell.OpenDocumentAtLine(path, line, kind);
    }
    std::string FindProjectForFile(const std::string& path) const override {
        return m_shell.FindProjectForFile(path);
    }
    wxView* ActiveView() const override { return m_shell.ActiveView(); }
    std::string ActiveDocumentPath() const override { return m_shell.ActiveDocumentPath(); }
    wxAuiMDIParentFrame* DocumentFrame() override { return m_shell.DocumentFrame(); }
    void ShowFindDialog(const std::string& path, const std::string& selection) override {
        m_shell.ShowFindDialog(path, selection);
    }
    bool IsDeviceConnected() const override { return m_shell.IsDeviceConnected(); }
    bool IsScriptRunning() const override { return m_shell.IsScriptRunning(); }
    bool SearchDevice(wxWindow* parent) override { return m_shell.SearchDevice(parent); }
    IDeviceLink* Device() override { return nullptr; }
    const SymbolLibrary& Symbols() const override { return m_shell.Symbols(); }
    void ShowHelp() override { m_shell.ShowHelp(); }
    bool UsesHighColourIcons() const override { return m_shell.UsesHighColourIcons(); }
    void RegisterPopup(void* popup, PopupHook hook) override {
        m_shell.RegisterPopup(popup, std::move(hook));
    }
    void UnregisterPopup(void* popup) override { m_shell.UnregisterPopup(popup); }
    IDialogs& Dialogs() override { return m_shell.Dialogs(); }
    IDesktop& Desktop() override { return m_shell.Desktop(); }

private:
    IShell& m_shell;
};

TEST_F(UiToolBoxWndTest, PreviewWithoutDeviceServicesSaysSoAndSendsNothing) {
    ShellWithoutDevice shell(*m_frame);
    auto* pane = new CUIToolBoxWnd(m_host, shell, wxID_ANY);
    std::string project = MakeLayoutProject(m_temp / "alone", "res.rc");
    ASSERT_EQ(m_frame->GetFileView()->OpenProject(project, false), OpenProjectResult::kOpened);
    CvemtView* layout = Open((m_temp / "alone" / "界面" / "main.ui").string());
    ASSERT_NE(layout, nullptr);
    Activate(layout);
    pane->PreviewUi();
    EXPECT_EQ(Boxes(), std::vector<std::string>{kNoDeviceLink});
    EXPECT_TRUE(Previews().empty());
    pane->Destroy();
}

} // namespace
