// The find-and-replace dialog in the running program: opened with Ctrl+F from a code view,
// driven with the mouse and keys.

#include <functional>
#include <string>
#include <vector>

#include <wx/defs.h> // wx/aui/tabmdi.h needs the set-up macros first

#include <wx/aui/tabmdi.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>

#include <tinyxml2.h>

#include "base/app_paths.h"
#include "base/output_log.h"
#include "editor/find_scope.h"
#include "editor/tools_wnd.h"
#include "platform/ui_helpers.h"
#include "project/core/project_file.h"
#include "project/file_view.h"
#include "tests/app/editor/editor_fixture.h"
#include "tests/app/editor/plugin_project.h"

using namespace editor_test;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

using Lines = std::vector<std::string>;

// "-- 你好 abc": in GBK "abc" starts at byte 9.
const std::string kMainLua = "-- \xC4\xE3\xBA\xC3 abc\r\nlocal v = 1\r\nxxxxabc()\r\n";

class ToolsWndTest : public EditorTest {
protected:
    // A project "demo" with main.lua (entry), sub/util.lua and the layout main.ui (entry).
    std::string MakeProject() {
        m_folder = (m_temp / "demo").string() + "/";
        std::filesystem::create_directories(m_temp / "demo" / "脚本" / "sub");
        std::filesystem::create_directories(m_temp / "demo" / "界面");
        std::filesystem::create_directories(m_temp / "demo" / "资源");
        WriteFileBytes(m_temp / "demo" / "资源" / "res.rc", "");
        WriteFileBytes(m_temp / "demo" / "脚本" / "main.lua", kMainLua);
        WriteFileBytes(m_temp / "demo" / "脚本" / "sub" / "util.lua", "abc = abcd\n");
        WriteFileBytes(m_temp / "demo" / "界面" / "main.ui", "<abc/>\r\n");
        ProjectFile project;
        project.has_name = true;
        project.name = "demo";
        project.groups = {GroupOf(kScriptGroup, "main.lua", {"main.lua", "sub/util.lua"}),
                          GroupOf(kResourceGroup, "res.rc", {"res.rc"}),
                          GroupOf(kUiGroup, "main.ui", {"main.ui"})};
        std::string path = m_folder + "demo.kdproj";
        EXPECT_TRUE(WriteProjectFile(path, project));
        EXPECT_EQ(m_frame->GetFileView()->OpenProject(path, false), OpenProjectResult::kOpened);
        return path;
    }
    CvemtView* OpenInProject(const std::string& relative) { return Open(m_folder + relative); }

    CToolsWnd* Dialog() { return m_frame->GetToolsWnd(); }

    // Ctrl+F in the view; waits until the dialog is up and has the focus.
    CToolsWnd* OpenDialog(CvemtView* view) {
        Focus(view->GetEditor());
        Chord('F');
        bool up = PumpUntil([this] {
            wxWindow* focus = wxWindow::FindFocus();
            return Dialog() && Dialog()->IsShown() && focus &&
                   wxGetTopLevelParent(focus) == Dialog();
        });
        EXPECT_TRUE(up);
        EXPECT_TRUE(PumpUntilQuiet());
        return up ? Dialog() : nullptr;
    }
    bool FindNextHasFocus() {
        return PumpUntil(
            [this] { return wxWindow::FindFocus() == Dialog()->GetButton(IDC_FIND_NEXT); }, 2000);
    }

    // A mouse click on one of the dialog's buttons.
    void Click(int id) {
        wxButton* button = Dialog()->GetButton(id);
        Dialog()->Raise();
        EXPECT_TRUE(PumpUntilQuiet());
        m_sim.MouseMove(button->GetScreenRect().GetPosition() + button->GetSize() / 2);
        Settle();
        m_sim.MouseClick();
        Settle();
    }
    void Tick(wxCheckBox* box) {
        m_sim.MouseMove(box->GetScreenPosition() + wxPoint(8, box->GetSize().y / 2));
        Settle();
        m_sim.MouseClick();
        Settle();
    }
    void SetTexts(const std::string& find, const std::string& replace = std::string()) {
        Dialog()->GetFindCombo()->SetValue(wxString::FromUTF8(find));
        Dialog()->GetReplaceCombo()->SetValue(wxString::FromUTF8(replace));
    }
    void SetScope(int scope) { Dialog()->GetScopeCombo()->SetSelection(scope); }

    // Runs " 查找所有" and waits for the worker's end.
    void FindAll() {
        Click(IDC_FIND_ALL);
        EXPECT_TRUE(PumpUntil([this] { return Dialog()->GetButton(IDC_FIND_ALL)->IsEnabled(); }));
        EXPECT_TRUE(PumpUntilQuiet());
    }
    // The log's lines, each as `take` makes it (an empty text leaves the line out), with the
    // project folder cut out.
    Lines LogLinesAs(const std::function<std::string(const std::string&)>& take) {
        Lines lines;
        std::string log = LogText();
        for (size_t start = 0; start < log.size();) {
            size_t end = log.find('\n', start);
            std::string line = log.substr(start, end - start);
            start = end == std::string::npos ? log.size() : end + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            line = take(line);
            if (line.empty())
                continue;
            size_t folder = line.find(m_folder);
            if (folder != std::string::npos)
                line.erase(folder, m_folder.size());
            lines.push_back(line);
        }
        return lines;
    }
    // The log's lines from the file tag on.
    Lines LogRecords() {
        return LogLinesAs([](const std::string& line) {
            size_t tag = line.find(" [文件:");
            return tag == std::string::npos ? std::string() : line.substr(tag + 1);
        });
    }
    // Every line of the log without its time stamp.
    Lines LogLines() {
        return LogLinesAs([](const std::string& line) {
            size_t stamp = line.find("] ");
            if (line.empty() || line[0] != '[' || stamp == std::string::npos)
                return std::string();
            return line.substr(stamp + 2);
        });
    }
    void Activate(CvemtView* view) {
        if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(view->GetFrame()))
            child->Activate();
        ASSERT_TRUE(PumpUntil([&] { return GetActiveView() == view; }));
    }

    static std::string Selected(CScintillaCtrl* e) {
        return e->GetSelText() + "@" + std::to_string(e->GetSelectionStart());
    }
    std::string CfgAttribute(const char* name) {
        tinyxml2::XMLDocument doc;
        std::string bytes = ReadFileBytes(GetCfgFile());
        if (doc.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS || !doc.RootElement())
            return "<unparsed>";
        const char* value = doc.RootElement()->Attribute(name);
        return value ? value : "<absent>";
    }
    static Lines Items(wxComboBox* combo) {
        Lines items;
        for (const wxString& item : combo->GetStrings())
            items.push_back(item.utf8_string());
        return items;
    }

    std::string m_folder;
};

} // namespace

TEST_F(ToolsWndTest, CtrlFOpensTheDialogOnceWithTheSelection) {
    MakeProject();
    CvemtView* view = OpenInProject("脚本/main.lua");
    ASSERT_NE(view, nullptr);
    CScintillaCtrl* e = view->GetEditor();
    int at = static_cast<int>(TextOf(e).find("local"));
    e->SetSelection(at, at + 5);
    CToolsWnd* dialog = OpenDialog(view);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(FindNextHasFocus());
    EXPECT_EQ(dialog->GetTitle().utf8_string(), " 查找和替换");
    EXPECT_EQ(dialog->GetFindCombo()->GetValue().utf8_string(), "local");
    EXPECT_TRUE(Items(dialog->GetFindCombo()).empty()); // the selection is no history entry
    EXPECT_EQ(Items(dialog->GetScopeCombo()), (Lines{"当前文档", "所有打开文档", "当前项目"}));
    EXPECT_EQ(dialog->GetScopeCombo()->GetSelection(), 0);

    // A second Ctrl+F reuses the dialog; closing it lets the next one be made afresh.
    e->SetSelection(0, 2);
    OpenDialog(view);
    EXPECT_EQ(Dialog(), dialog);
    EXPECT_EQ(dialog->GetFindCombo()->GetValue().utf8_string(), "--");
    dialog->Close();
    ASSERT_TRUE(PumpUntil([this] { return Dialog() == nullptr; }));
    EXPECT_NE(OpenDialog(view), nullptr);
}

TEST_F(ToolsWndTest, FindNextAndPreviousWrapAround) {
    CvemtView* view = OpenBytes("wrap.lua", "a1 a2 a3");
    CScintillaCtrl* e = view->GetEditor();
    ASSERT_NE(OpenDialog(view), nullptr);
    SetTexts("a");
    e->GotoPos(4); // inside "a2"

    Click(IDC_FIND_NEXT);
    EXPECT_EQ(Selected(e), "a@6");
    EXPECT_EQ(e->GetCurrentPos(), 7); // the caret at the match's end
    Click(IDC_FIND_NEXT);
    EXPECT_EQ(Selected(e), "a@0"); // wrapped to the first
    Click(IDC_FIND_PREV);
    EXPECT_EQ(Selected(e), "a@6"); // before the start: wrapped to the last
    Click(IDC_FIND_PREV);
    EXPECT_EQ(Selected(e), "a@3"); // the one before the selected match, not the same
    Click(IDC_FIND_PREV);
    EXPECT_EQ(Selected(e), "a@0");

    SetTexts("zz");
    Click(IDC_FIND_NEXT);
    EXPECT_EQ(Selected(e), "a@0"); // no match: nothing changes
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ToolsWndTest, FindOptionsAndPatterns) {
    CvemtView* view = OpenBytes("opts.lua", "abc ABC a.c xabc abc_ abc");
    CScintillaCtrl* e = view->GetEditor();
    CToolsWnd* dialog = OpenDialog(view);
    ASSERT_NE(dialog, nullptr);
    auto next = [&](const std::string& text) {
        SetTexts(text);
        e->GotoPos(1);
        Click(IDC_FIND_NEXT);
        return Selected(e);
    };
    EXPECT_EQ(next("abc"), "ABC@4"); // case ignored
    EXPECT_EQ(next("a.c"), "ABC@4"); // a pattern: "." is any character
    Tick(dialog->GetMatchCaseCheck());
    ASSERT_TRUE(dialog->GetMatchCaseCheck()->GetValue());
    EXPECT_EQ(next("abc"), "abc@13");
    EXPECT_EQ(next("a\\.c"), "a.c@8");
    Tick(dialog->GetWholeWordCheck());
    ASSERT_TRUE(dialog->GetWholeWordCheck()->GetValue());
    EXPECT_EQ(next("abc"), "abc@22"); // "xabc" and "abc_" are no whole words
    // From the end, the match ending at the caret counts as the one selected last.
    e->GotoPos(e->GetLength());
    Click(IDC_FIND_PREV);
    EXPECT_EQ(Selected(e), "abc@0");
    Click(IDC_FIND_PREV);
    EXPECT_EQ(Selected(e), "abc@22");
}

TEST_F(ToolsWndTest, ReplaceTakesTheNextMatchAndReplaceAllEachOnce) {
    CvemtView* view = OpenBytes("rep.lua", "a b a b a");
    CScintillaCtrl* e = view->GetEditor();
    ASSERT_NE(OpenDialog(view), nullptr);
    SetTexts("a", "x");
    e->GotoPos(e->GetLength()); // after the last match
    Click(IDC_REPLACE);
    EXPECT_EQ(TextOf(e), "x b a b a"); // wrapped to the first
    Click(IDC_REPLACE);
    EXPECT_EQ(TextOf(e), "x b x b a");

    // A replacement holding the text: every old match once, and it ends.
    SetTexts("b", "bb");
    Click(IDC_REPLACE_ALL);
    EXPECT_EQ(TextOf(e), "x bb x bb a");
    // Each replacement is an undo step of its own.
    Focus(e);
    Chord('Z');
    EXPECT_EQ(TextOf(e), "x bb x b a");

    // A pattern that matches empty text ends too.
    ASSERT_NE(OpenDialog(view), nullptr);
    e->SetText("ab");
    SetTexts("x*", "-");
    Click(IDC_REPLACE_ALL);
    EXPECT_EQ(TextOf(e).find('x'), std::string::npos);
    EXPECT_LT(TextOf(e).size(), 10u);

    SetTexts("a", "");
    Click(IDC_REPLACE);
    SetTexts("", "y");
    Click(IDC_REPLACE_ALL);
    EXPECT_EQ(Boxes(), (Lines{"查找或要替换的字符串不能为空", "查找或要替换的字符串不能为空"}));
    view->GetDocument()->Modify(false);
}

TEST_F(ToolsWndTest, EnterClicksOnlyAFocusedFindButton) {
    MakeProject();
    WriteFileBytes(m_folder + "脚本/enter.lua", "k k");
    CvemtView* view = OpenInProject("脚本/enter.lua");
    ASSERT_NE(view, nullptr);
    CScintillaCtrl* e = view->GetEditor();
    CToolsWnd* dialog = OpenDialog(view);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(FindNextHasFocus());
    SetTexts("k");
    e->GotoPos(0);
    Key(WXK_RETURN); // the focus is on "查找下一个"
    EXPECT_EQ(Selected(e), "k@0");
    Key(WXK_RETURN);
    EXPECT_EQ(Selected(e), "k@2");

    dialog->GetFindCombo()->SetFocus();
    ASSERT_TRUE(
        PumpUntil([&] { return wxWindow::FindFocus() != dialog->GetButton(IDC_FIND_NEXT); }));
    Key(WXK_RETURN);
    EXPECT_EQ(Selected(e), "k@2");
    EXPECT_TRUE(dialog->IsShown());

    // Esc hides the dialog and keeps it.
    Key(WXK_ESCAPE);
    EXPECT_TRUE(PumpUntil([&] { return !dialog->IsShown(); }));
    EXPECT_EQ(Dialog(), dialog);
}

TEST_F(ToolsWndTest, FindAllInTheCurrentDocument) {
    MakeProject();
    CvemtView* view = OpenInProject("脚本/main.lua");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(OpenDialog(view), nullptr);
    // An unsaved edit is searched too: the document is saved first.
    view->GetEditor()->AppendText("abc");
    PrintToLog("old line");
    SetTexts("abc");
    FindAll();
    EXPECT_EQ(LogRecords(), (Lines{
                                "[文件:脚本/main.lua 行号:1] 查找结果:第1行,第9列",
                                "[文件:脚本/main.lua 行号:3] 查找结果:第3行,第5列",
                                "[文件:脚本/main.lua 行号:4] 查找结果:第4行,第1列",
                            }));
    EXPECT_EQ(LogText().find("old line"), std::string::npos); // the log was cleared first
    EXPECT_FALSE(view->GetDocument()->IsModified());

    // A double click on a record's line opens the file there.
    CvemtView* other = OpenInProject("界面/main.ui");
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(m_frame->GetOutputWnd()->GetLogView()->OpenLineAt(1));
    EXPECT_TRUE(PumpUntil([&] { return GetActiveView() == view; }));
    EXPECT_EQ(GetActiveView(), view);
    EXPECT_EQ(view->GetEditor()->GetCurrentLine(), 2);

    SetTexts("");
    Click(IDC_FIND_ALL);
    EXPECT_EQ(Boxes(), (Lines{"要查找的字符串不能为空"}));
}

TEST_F(ToolsWndTest, FindAllInOpenDocumentsAndInTheProject) {
    MakeProject();
    CvemtView* layout = OpenInProject("界面/main.ui");
    CvemtView* script = OpenInProject("脚本/main.lua");
    ASSERT_NE(layout, nullptr);
    ASSERT_NE(script, nullptr);
    CToolsWnd* dialog = OpenDialog(script);
    ASSERT_NE(dialog, nullptr);
    SetTexts("abc");
    Tick(dialog->GetWholeWordCheck());
    SetScope(1);
    FindAll();
    // Scripts before layouts: template order.
    EXPECT_EQ(LogRecords(), (Lines{
                                "[文件:脚本/main.lua 行号:1] 查找结果:第1行,第9列",
                                "[文件:界面/main.ui 行号:1] 查找结果:第1行,第2列",
                            }));

    SetScope(2);
    FindAll();
    // The entry first, then the listed files: main.lua is searched twice.
    EXPECT_EQ(LogRecords(), (Lines{
                                "[文件:脚本/main.lua 行号:1] 查找结果:第1行,第9列",
                                "[文件:脚本/main.lua 行号:1] 查找结果:第1行,第9列",
                                "[文件:脚本/sub/util.lua 行号:1] 查找结果:第1行,第1列",
                                "[文件:界面/main.ui 行号:1] 查找结果:第1行,第2列",
                                "[文件:界面/main.ui 行号:1] 查找结果:第1行,第2列",
                            }));

    // A document outside every project is searched alone, and the log says why.
    CvemtView* alone = OpenBytes("alone.lua", "abc");
    ASSERT_NE(alone, nullptr);
    PrintToLog("old line");
    FindAll();
    EXPECT_EQ(LogLines(), (Lines{kFindAllOutsideProject, "alone.lua:1: 查找结果:第1行,第1列"}));
}

// What find all says besides its hits: why it searched less than was asked, and that it found
// nothing, with the text searched.
TEST_F(ToolsWndTest, FindAllSaysWhyAndWhenNothingIsFound) {
    MakeProject();
    CvemtView* script = OpenInProject("脚本/main.lua");
    ASSERT_NE(script, nullptr);
    // A script in the group folder of a project that is not open: its line leads back to it.
    std::filesystem::create_directories(m_temp / "other" / "脚本");
    CvemtView* alone = OpenBytes("other/脚本/alone.lua", "x = abc\r\n");
    ASSERT_NE(alone, nullptr);
    const std::string aloneHit = "[文件:" + (m_temp / "other" / "脚本" / "alone.lua").string() +
                                 " 行号:1] 查找结果:第1行,第5列";
    const std::string nothing = std::string(kFindAllNothingFound) + "“zzz”";
    struct Case {
        const char* name;
        CvemtView* view;
        int scope;
        const char* text;
        Lines log;
    };
    const Case cases[] = {
        {"no hit in the project", script, kFindScopeProject, "zzz", {nothing}},
        {"no hit in the open documents", script, kFindScopeOpen, "zzz", {nothing}},
        {"alone, the document asked", alone, kFindScopeDocument, "abc", {aloneHit}},
        {"alone, all open documents asked",
         alone,
         kFindScopeOpen,
         "v = 1",
         {"[文件:脚本/main.lua 行号:2] 查找结果:第2行,第7列"}},
        {"alone, nothing found",
         alone,
         kFindScopeProject,
         "zzz",
         {kFindAllOutsideProject, nothing}},
        {"alone, the project asked",
         alone,
         kFindScopeProject,
         "abc",
         {kFindAllOutsideProject, aloneHit}},
    };
    Activate(script);
    ASSERT_NE(OpenDialog(script), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Activate(c.view);
        SetTexts(c.text);
        SetScope(c.scope);
        FindAll();
        EXPECT_TRUE(PumpUntil([&] { return LogLines().size() >= c.log.size(); }));
        EXPECT_EQ(LogLines(), c.log);
    }
    // A double click on the lone script's line opens it there.
    Activate(script);
    ASSERT_TRUE(m_frame->GetOutputWnd()->GetLogView()->OpenLineAt(1));
    EXPECT_TRUE(PumpUntil([&] { return GetActiveView() == alone; }));
}

TEST_F(ToolsWndTest, HistoriesAreKeptInTheSettingsFile) {
    MakeProject();
    WriteFileBytes(GetCfgFile(), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                                 "<config findstr=\"old#a#b\" replacestr=\"r1\">\n"
                                 "<node key=\"keep\" val=\"me\" type=\"0\"/>\n</config>\n");
    CvemtView* view = OpenInProject("脚本/main.lua");
    ASSERT_NE(view, nullptr);
    CToolsWnd* dialog = OpenDialog(view);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Items(dialog->GetFindCombo()), (Lines{"old", "a", "b"}));
    EXPECT_EQ(dialog->GetFindCombo()->GetValue().utf8_string(), "old"); // no selection
    EXPECT_EQ(Items(dialog->GetReplaceCombo()), (Lines{"r1"}));

    for (const char* text : {"t1", "t2", "a", "t3", "t4", "t5", "t6", "t7", "t8"}) {
        SetTexts(text);
        Click(IDC_FIND_NEXT);
    }
    // "a" was there already: selected, not added again.
    EXPECT_EQ(Items(dialog->GetFindCombo()),
              (Lines{"t8", "t7", "t6", "t5", "t4", "t3", "t2", "t1", "old", "a", "b"}));
    SetTexts("x#y", "r2");
    Click(IDC_REPLACE);
    dialog->Close();
    ASSERT_TRUE(PumpUntil([this] { return Dialog() == nullptr; }));
    EXPECT_EQ(CfgAttribute("findstr"), "t8#t7#t6#t5#t4#t3#t2#t1#old#a");
    EXPECT_EQ(CfgAttribute("replacestr"), "r2#r1");
    EXPECT_NE(ReadFileBytes(GetCfgFile()).find("<node key=\"keep\" val=\"me\" type=\"0\"/>"),
              std::string::npos);

    // The same order comes back, and goes out again unchanged.
    dialog = OpenDialog(view);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Items(dialog->GetFindCombo()),
              (Lines{"t8", "t7", "t6", "t5", "t4", "t3", "t2", "t1", "old", "a"}));
    // Texts used before the next Ctrl+F are not lost, and an entry with "#" splits.
    SetTexts("x#y");
    Click(IDC_FIND_NEXT);
    OpenDialog(view);
    EXPECT_EQ(Items(Dialog()->GetFindCombo())[0], "x");
    EXPECT_EQ(Items(Dialog()->GetFindCombo())[1], "y");

    // Closing the program with the dialog open keeps them as well.
    SetTexts("last");
    Click(IDC_FIND_NEXT);
    m_frame->Close(true);
    ASSERT_TRUE(PumpUntil([this] { return m_app->GetMainFrame() == nullptr; }));
    EXPECT_EQ(CfgAttribute("findstr"), "last#x#y#t8#t7#t6#t5#t4#t3#t2");
}

// A find-all window that goes while its search runs stops the search and waits for it: no
// thread is left behind, and the search's end never reaches the window that is gone.
TEST_F(ToolsWndTest, ClosingWhileFindAllRunsStopsAndJoinsTheSearch) {
    m_folder = (m_temp / "demo").string() + "/";
    for (const char* group : {"脚本", "界面", "资源"})
        std::filesystem::create_directories(m_temp / "demo" / group);
    WriteFileBytes(m_temp / "demo" / "脚本" / "main.lua", kMainLua);
    WriteFileBytes(m_temp / "demo" / "界面" / "main.ui", "<abc/>\r\n");
    WriteFileBytes(m_temp / "demo" / "资源" / "res.rc", "");
    // Enough files, each with many hits, that the search is still running when the window goes.
    std::string hits;
    for (int i = 0; i < 4000; ++i)
        hits += "abc abc abc abc\r\n";
    std::vector<std::string> files;
    for (int i = 0; i < 200; ++i) {
        std::string name = "many" + std::to_string(i) + ".lua";
        WriteFileBytes(m_temp / "demo" / "脚本" / name, hits);
        files.push_back(name);
    }
    ProjectFile project;
    project.has_name = true;
    project.name = "demo";
    project.groups = {GroupOf(kScriptGroup, "main.lua", files),
                      GroupOf(kResourceGroup, "res.rc", {"res.rc"}),
                      GroupOf(kUiGroup, "main.ui", {"main.ui"})};
    std::string path = m_folder + "demo.kdproj";
    ASSERT_TRUE(WriteProjectFile(path, project));
    ASSERT_EQ(m_frame->GetFileView()->OpenProject(path, false), OpenProjectResult::kOpened);
    ASSERT_NE(OpenInProject("脚本/main.lua"), nullptr);

    int threads = testing_support::ThreadCount();
    auto* tools = new CToolsWnd(m_frame, *m_frame);
    tools->GetFindCombo()->SetValue("abc");
    tools->GetScopeCombo()->SetSelection(2);
    tools->OnFindAll();
    EXPECT_FALSE(tools->GetButton(IDC_FIND_ALL)->IsEnabled()); // the search runs
    delete tools;
    EXPECT_EQ(testing_support::ThreadCount(), threads);
    wxTheApp->ProcessPendingEvents(); // whatever the search had posted finds no window
}
