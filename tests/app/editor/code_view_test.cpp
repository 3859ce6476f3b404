#include <filesystem>
#include <string>
#include <vector>

#include <wx/menu.h>
#include <wx/textctrl.h>

#include "editor/jump_dlg.h"
#include "editor/scintilla_messages.h"
#include "editor/tools_wnd.h"
#include "editor_fixture.h"
#include "platform/command_ids.h"
#include "platform/ui_helpers.h"
#include "plugin_project.h"
#include "project/file_view.h"

using editor_test::EditorTest;
using editor_test::PluginBytes;
using editor_test::PumpUntil;
using editor_test::TextOf;
using testing_support::ReadFileBytes;
using namespace std::string_literals;

TEST_F(EditorTest, GoToLineMovesTheCaretOnlyForLinesFromOne) {
    CvemtView* view = OpenBytes("g.lua", "a\r\nb\r\nc\r\nd\r\n");
    ASSERT_NE(view, nullptr);
    CScintillaCtrl* e = view->GetEditor();
    struct Case {
        const char* typed; // null: cancel
        int line;          // caret line afterwards
    };
    const Case cases[] = {{"3", 2},     {"1", 0}, {"0", 0}, {"", 0},
                          {nullptr, 0}, {"4", 3}, {"", 3},  {nullptr, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "cancel");
        Focus(e);
        WhenDialogShows([this, &c](wxDialog* dialog) {
            EXPECT_EQ(dialog->GetTitle(), wxString::FromUTF8("跳转"));
            if (!c.typed) {
                m_sim.Char(WXK_ESCAPE);
                return;
            }
            m_sim.Text(c.typed);
            m_sim.Char(WXK_RETURN);
        });
        Chord('G');
        EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == e; }, 3000));
        EXPECT_EQ(e->GetCurrentLine(), c.line);
    }
}

TEST_F(EditorTest, JumpLineParsing) {
    EXPECT_EQ(ParseJumpLine(""), 0);
    EXPECT_EQ(ParseJumpLine("12"), 12);
    EXPECT_EQ(ParseJumpLine("99999999999"), 0);
    EXPECT_EQ(ParseJumpLine("1x"), 0);
}

TEST_F(EditorTest, CommentAndUncommentKeys) {
    struct Case {
        const char* file;
        std::string text;
        int key;
        int modifiers;
        std::string result;
    };
    const Case cases[] = {
        {"c1.lua", "x = 1", 'K', wxMOD_CONTROL, "--[===[x = 1]===]"},
        {"c2.lua", "x = 1", 'K', wxMOD_CONTROL | wxMOD_SHIFT, "--[===[x = 1]===]"},
        {"c3.lua", "--[==[x]==]", 'L', wxMOD_CONTROL, "x"},
        {"c4.lua", "y = 1 -- note", 'L', wxMOD_CONTROL, "y = 1  note"},
        {"c5.lua", "a-b --[[c]]", 'L', wxMOD_CONTROL, "a-b c"},
        {"c6.lua", "a - b", 'L', wxMOD_CONTROL, "a - b"},
        {"c7.lua", "--[[x", 'L', wxMOD_CONTROL, "--[[x"},
        {"c8.ui", "<a/>", 'K', wxMOD_CONTROL, "<!--<a/>-->"},
        {"c9.ui", "a<!--x-->b", 'L', wxMOD_CONTROL, "axb"},
        // NUL bytes in the selection are text like any other.
        {"c10.lua", "a\0b"s, 'K', wxMOD_CONTROL, "--[===[a\0b]===]"s},
        {"c11.lua", "--[[a\0b]]c"s, 'L', wxMOD_CONTROL, "a\0bc"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CvemtView* view = OpenBytes(c.file, c.text);
        ASSERT_NE(view, nullptr);
        CScintillaCtrl* e = view->GetEditor();
        Focus(e);
        // Without a selection the commands are off and their keys do nothing.
        e->SetSelection(0, 0);
        EXPECT_FALSE(view->IsCommandEnabled(ID_COMMENT_LINES));
        EXPECT_FALSE(view->IsCommandEnabled(ID_UNCOMMENT_LINES));
        Chord(c.key, c.modifiers);
        EXPECT_EQ(TextOf(e), c.text);
        e->SelectAll();
        EXPECT_TRUE(view->IsCommandEnabled(ID_COMMENT_LINES));
        Chord(c.key, c.modifiers);
        EXPECT_EQ(TextOf(e), c.result);
        view->GetDocument()->Modify(false);
    }
}

// Ctrl+K then Ctrl+L gives the selection back byte for byte: the comment stays selected, and
// neither command rewrites line ends (a text of mixed ones keeps each), whatever closers the
// selection holds.
TEST_F(EditorTest, CommentThenUncommentGivesTheBytesBack) {
    const std::pair<const char*, std::string> cases[] = {
        {"r1.lua", "a = 1\r\nb = 2\nc = ']===]'\r\n"},
        {"r2.lua", "x = [[\n\r]]\n\ry = 2\rz = 3"},
        {"r3.ui", "<a>\r\n<b/>\n</a>\r\n"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        CvemtView* view = OpenBytes(name, text);
        ASSERT_NE(view, nullptr);
        CScintillaCtrl* e = view->GetEditor();
        Focus(e);
        e->SelectAll();
        Chord('K');
        const std::string commented = TextOf(e);
        EXPECT_NE(commented, text);
        EXPECT_EQ(e->GetSelectedText().utf8_string(), commented);
        Chord('L');
        EXPECT_EQ(TextOf(e), text);
        view->GetDocument()->Modify(false);
    }
}

// A line from the compiler or the device counts a line feed and carriage return as one break, as
// Lua does; the control shows two lines there, and the caret goes to the line Lua meant. A layout
// counts as the control does.
TEST_F(EditorTest, ScriptLinesCountLfCrAsOneBreak) {
    const std::string text = "a = 1\n\rb = 2\n\rc = = 3\n\rd = 4";
    struct Case {
        const char* name;
        int kind;
        int line;  // as the compiler reports it
        int shown; // the control's line the caret goes to (from 0)
    } cases[] = {{"lines.lua", kDocScript, 3, 4},
                 {"lines.lua", kDocScript, 1, 0},
                 {"lines.lua", kDocScript, 4, 6},
                 {"lines.ui", kDocLayout, 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ":" + std::to_string(c.line));
        std::string path = (m_temp / c.name).string();
        testing_support::WriteFileBytes(path, text);
        ASSERT_EQ(m_frame->OpenDocumentAtLine(path, c.line, c.kind), 1);
        CvemtView* view = dynamic_cast<CvemtView*>(GetActiveView());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetEditor()->GetCurrentLine(), c.shown);
    }
}

TEST_F(EditorTest, TypingClosesBracketsAndIndentsNewLines) {
    CvemtView* view = OpenBytes("t.lua", "");
    ASSERT_NE(view, nullptr);
    CScintillaCtrl* e = view->GetEditor();
    Focus(e);
    Type("f(");
    EXPECT_EQ(TextOf(e), "f()");
    EXPECT_EQ(e->GetCurrentPos(), 2);
    Type("{");
    EXPECT_EQ(TextOf(e), "f({})");
    EXPECT_EQ(e->GetCurrentPos(), 3);

    e->ClearAll();
    Type("  if x then");
    Key(WXK_RETURN);
    Type("y");
    EXPECT_EQ(TextOf(e), "  if x then\r\n  y");
    Key(WXK_RETURN);
    Key(WXK_RETURN);
    EXPECT_EQ(TextOf(e), "  if x then\r\n  y\r\n  \r\n  ");
    view->GetDocument()->Modify(false);

    // A layout view closes brackets too.
    CvemtView* layout = OpenBytes("t.ui", "");
    ASSERT_NE(layout, nullptr);
    Focus(layout->GetEditor());
    Type("(");
    EXPECT_EQ(TextOf(layout->GetEditor()), "()");
    layout->GetDocument()->Modify(false);
}

TEST_F(EditorTest, PasteIndentsFollowingLinesToTheCaretLine) {
    CvemtView* view = OpenBytes("p.lua", "    x\r\ny\r\n");
    ASSERT_NE(view, nullptr);
    CScintillaCtrl* e = view->GetEditor();
    Focus(e);
    ASSERT_TRUE(SetClipboardText("a\nb"));
    e->GotoPos(5); // end of the indented line
    Chord('V');
    EXPECT_EQ(TextOf(e), "    xa\r\n    b\r\ny\r\n");
    e->GotoPos(static_cast<int>(TextOf(e).find("y")));
    Chord('V');
    EXPECT_EQ(TextOf(e), "    xa\r\n    b\r\na\r\nby\r\n");
    view->GetDocument()->Modify(false);
}

TEST_F(EditorTest, SnippetsGoIntoLayoutsOnlyWithTheCaretAfterThem) {
    CvemtView* layout = OpenBytes("s.ui", "<a>\r\n  \r\n</a>\r\n");
    ASSERT_NE(layout, nullptr);
    CScintillaCtrl* e = layout->GetEditor();
    e->GotoPos(7);
    layout->InsertSnippet("<b>\n<c/>");
    EXPECT_EQ(TextOf(e), "<a>\r\n  <b>\r\n  <c/>\r\n</a>\r\n");
    EXPECT_EQ(e->GetCurrentPos(), 7 + static_cast<int>(std::string("<b>\r\n  <c/>").size()));

    CvemtView* script = OpenBytes("s.lua", "x");
    ASSERT_NE(script, nullptr);
    script->InsertSnippet("<b/>");
    EXPECT_EQ(TextOf(script->GetEditor()), "x");
    layout->GetDocument()->Modify(false);
}

TEST_F(EditorTest, FormatKeyReindentsAndReportsBrokenLayouts) {
    CvemtView* script = OpenBytes("f.lua", "if x then\r\ny()\r\nend");
    ASSERT_NE(script, nullptr);
    CScintillaCtrl* e = script->GetEditor();
    Focus(e);
    Chord('T');
    EXPECT_EQ(TextOf(e), "if x then\r\n\ty()\r\nend\r\n");
    EXPECT_EQ(e->GetCurrentPos(), e->GetLength());

    CvemtView* empty = OpenBytes("e.lua", "");
    Focus(empty->GetEditor());
    Chord('T');
    EXPECT_EQ(TextOf(empty->GetEditor()), "");
    EXPECT_FALSE(empty->GetDocument()->IsModified());

    CvemtView* good = OpenBytes("g.ui", "<a>\r\n<b/>\r\n</a>");
    Focus(good->GetEditor());
    Chord('T');
    EXPECT_EQ(TextOf(good->GetEditor()), "<a>\r\n\t<b/>\r\n</a>\r\n");

    CvemtView* broken = OpenBytes("b.ui", "<a>\r\n<b>\r\n");
    Focus(broken->GetEditor());
    Chord('T');
    EXPECT_EQ(TextOf(broken->GetEditor()), "<a>\r\n<b>\r\n");
    EXPECT_NE(LogText().find("XML解析失败,请检查界面代码"), std::string::npos) << LogText();
    script->GetDocument()->Modify(false);
    good->GetDocument()->Modify(false);
}

// Ctrl+T in a layout checks the limits of layout files before the parser sees the text (the
// parser's duplicate check grows with the square of an element's attributes); a layout beyond
// them is left as it is and the output pane says why, naming the file.
TEST_F(EditorTest, FormatKeyRefusesLayoutsBeyondTheLimitsOfLayoutFiles) {
    auto attributes = [](int count) {
        std::string text = "<a";
        for (int i = 0; i < count; ++i)
            text += " k" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        return text + "/>";
    };
    std::string nested;
    for (int i = 0; i < 65; ++i)
        nested = "<e>" + nested + "</e>";
    struct Case {
        const char* name;
        std::string text;
        std::string reason; // empty: formatted
    };
    const Case cases[] = {
        {"many_attributes.ui", attributes(20000), "元素的属性超过256个"},
        {"deep.ui", "<r>\r\n" + nested + "\r\n</r>", "元素嵌套超过64层"},
        {"most_attributes.ui", "<r>\r\n" + attributes(256) + "\r\n</r>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CvemtView* view = OpenBytes(c.name, c.text);
        ASSERT_NE(view, nullptr);
        Focus(view->GetEditor());
        const std::string before = LogText();
        Chord('T');
        const std::string said = LogText().substr(before.size());
        if (c.reason.empty()) {
            EXPECT_EQ(said, "");
            EXPECT_EQ(TextOf(view->GetEditor()), "<r>\r\n\t" + attributes(256) + "\r\n</r>\r\n");
            view->GetDocument()->Modify(false);
        } else {
            const std::string path = (m_temp / c.name).string();
            EXPECT_NE(said.find("界面布局Xml解析失败,布局错误:" + path + "(" + c.reason + ")"),
                      std::string::npos)
                << said;
            EXPECT_EQ(TextOf(view->GetEditor()), c.text);
            EXPECT_FALSE(view->GetDocument()->IsModified());
        }
    }
}

TEST_F(EditorTest, FindKeysAskTheMainFrameForTheFindDialog) {
    CvemtView* view = OpenBytes("find.lua", "x");
    ASSERT_NE(view, nullptr);
    auto shown = [this] { return m_frame->GetToolsWnd() && m_frame->GetToolsWnd()->IsShown(); };
    for (char key : {'F', 'H'}) {
        SCOPED_TRACE(key);
        if (m_frame->GetToolsWnd())
            m_frame->GetToolsWnd()->Hide();
        Focus(view->GetEditor());
        Chord(key);
        EXPECT_TRUE(PumpUntil(shown));
    }
}

TEST_F(EditorTest, CtrlASelectsAllLines) {
    CvemtView* view = OpenBytes("a.lua", "ab\r\ncd");
    ASSERT_NE(view, nullptr);
    CScintillaCtrl* e = view->GetEditor();
    Focus(e);
    Chord('A');
    EXPECT_EQ(e->GetSelectionStart(), 0);
    EXPECT_EQ(e->GetSelectionEnd(), 6);
}

TEST_F(EditorTest, ContextMenuHoldsTheEditAndCodeCommands) {
    CvemtView* view = OpenBytes("menu.lua", "x");
    ASSERT_NE(view, nullptr);
    std::unique_ptr<wxMenu> menu = view->CreateContextMenu();
    std::vector<std::string> labels;
    for (wxMenuItem* item : menu->GetMenuItems())
        labels.push_back(item->IsSeparator() ? "-" : item->GetItemLabel().utf8_string());
    const std::vector<std::string> expected = {
        "剪切(&T)\tCtrl+X",     "-", "复制(&C)\tCtrl+C",      "-", "粘贴(&P)\tCtrl+V", "-",
        "跳转(G)\tCtrl+G",      "-", "查找/替换(&F)\tCtrl+F", "-", "注释(&K)\tCtrl+K", "-",
        "取消注释(&Y)\tCtrl+L", "-", "全文排版\tCtrl+T"};
    EXPECT_EQ(labels, expected);
    EXPECT_TRUE(view->IsCommandEnabled(ID_GOTO_LINE));
    EXPECT_TRUE(view->IsCommandEnabled(ID_FORMAT_TEXT));
    // The menu's commands reach the view.
    view->GetEditor()->SelectAll();
    wxCommandEvent comment(wxEVT_MENU, WxId(ID_COMMENT_LINES));
    view->ProcessEvent(comment);
    EXPECT_EQ(TextOf(view->GetEditor()), "--[===[x]===]");
    view->GetDocument()->Modify(false);
}

namespace {

// A project "demo" with main.lua and the plug-ins given; returns the project file's path.
std::string MakeProject(const std::filesystem::path& folder,
                        const std::vector<std::pair<std::string, std::string>>& plugins) {
    return editor_test::MakePluginProject(folder, plugins, "pluginB()\r\nother()\r\n");
}

} // namespace

TEST_F(EditorTest, PluginFunctionsOfTheProjectBecomeKeywords) {
    std::string project =
        MakeProject(m_temp / "demo", {{"b.luae", PluginBytes({"pluginB", "pluginA"})},
                                      {"notes.txt", "x"},
                                      {"broken.luae", "garbage"},
                                      {"c.luae", PluginBytes({"pluginA", "pluginC"})}});
    ASSERT_EQ(m_frame->GetFileView()->OpenProject(project, false), OpenProjectResult::kOpened);
    CvemtView* view = Open((m_temp / "demo" / "脚本" / "main.lua").string());
    ASSERT_NE(view, nullptr);
    std::vector<Symbol*> found;
    EXPECT_EQ(view->FindPluginSymbols("plugin", found), 3);
    std::vector<std::string> names;
    for (Symbol* s : found) {
        names.push_back(s->name);
        EXPECT_EQ(s->kind, 5);
        EXPECT_EQ(s->data, s->name);
        EXPECT_EQ(s->tip, "tip " + s->name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"pluginA", "pluginB", "pluginC"}));
    CScintillaCtrl* e = view->GetEditor();
    e->Send(SCI_COLOURISE, 0, -1);
    EXPECT_EQ(e->Send(SCI_GETSTYLEAT, 0), SCE_LUA_WORD3);
    EXPECT_EQ(e->Send(SCI_GETSTYLEAT, TextOf(e).find("other")), 11); // a plain identifier

    // A script outside every project gets no plug-in symbols.
    CvemtView* outside = OpenBytes("alone.lua", "pluginB()");
    found.clear();
    EXPECT_EQ(outside->FindPluginSymbols("", found), 0);
}

TEST_F(EditorTest, RunCommandFindsTheProjectOfTheOpenScript) {
    std::string project = MakeProject(m_temp / "demo", {});
    ASSERT_EQ(m_frame->GetFileView()->OpenProject(project, false), OpenProjectResult::kOpened);
    CvemtView* outside = OpenBytes("alone.lua", "a");
    CvemtView* inside = Open((m_temp / "demo" / "脚本" / "main.lua").string());
    ASSERT_NE(outside, nullptr);
    ASSERT_NE(inside, nullptr);
    outside->GetEditor()->AddText("1");
    inside->GetEditor()->AddText("-- run\r\n");
    inside->GetFrame()->Raise();
    if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(inside->GetFrame()))
        child->Activate();
    ASSERT_TRUE(PumpUntil([&] { return GetActiveView() == inside; }));
    ASSERT_EQ(GetActiveView(), inside);
    auto state = std::make_unique<FixedDeviceState>();
    state->connected = true;
    GetApp()->SetDeviceState(std::move(state));
    wxCommandEvent run(wxEVT_MENU, WxId(ID_RUN_SCRIPT));
    m_frame->GetEventHandler()->ProcessEvent(run);
    // Only the documents of the script's project were saved before the run.
    EXPECT_FALSE(inside->GetDocument()->IsModified());
    EXPECT_EQ(ReadFileBytes(m_temp / "demo" / "脚本" / "main.lua"),
              "-- run\r\npluginB()\r\nother()\r\n");
    EXPECT_TRUE(outside->GetDocument()->IsModified());
    outside->GetDocument()->Modify(false);
}

TEST_F(EditorTest, RightClickShowsTheViewsMenuWhoseCommandsReachTheView) {
    CvemtView* view = OpenBytes("rc.lua", "x = 1");
    ASSERT_NE(view, nullptr);
    CScintillaCtrl* e = view->GetEditor();
    Focus(e);
    e->SelectAll();
    // Once the menu is up: from the bottom, "全文排版", "取消注释", then "注释".
    wxTimer keys;
    keys.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        for (int i = 0; i < 3; ++i)
            m_sim.Char(WXK_UP);
        m_sim.Char(WXK_RETURN);
    });
    keys.StartOnce(500);
    wxPoint inside = e->ClientToScreen(e->PointFromPosition(2));
    m_sim.MouseMove(inside.x + 2, inside.y + 5);
    Settle();
    m_sim.MouseClick(wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(PumpUntil([&] { return TextOf(e) == "--[===[x = 1]===]"; }, 3000)) << TextOf(e);
    view->GetDocument()->Modify(false);
}
