// The function-reference pane in a window of its own with an output pane beside it: the tree
// as the library fills it, filtering by the search text, the search button's worker, tooltips
// and showing a function on the description page.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/main_menu.h"
#include "app/output_wnd.h"
#include "editor/core/reference_page.h"
#include "editor/fun_panel.h"
#include "editor/hover_tip.h"
#include "editor/hover_tip_label.h"
#include "editor/tool_help_wnd.h"
#include "luamodel/symbol_library.h"
#include "project/file_view.h"
#include "tests/app/editor/tip_pixels.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/builtin_symbols.h"
#include "tests/support/fake_shell.h"

namespace {

using shell_test::PumpUntilQuiet;
using shell_test::PumpUntil;
using testing_support::BuiltinSymbols;

// The tree as lines: "[category]" for a category (with "+" when expanded), then its functions.
using TreeLines = std::vector<std::string>;

class ToolHelpWndTest : public testing::Test {
protected:
    void SetUp() override {
        m_shell.symbols = &BuiltinSymbols();
        BuiltinSymbols().GetSymbolsOfKind(m_functions, kSymbolFunction);
        ASSERT_FALSE(m_functions.empty());
        m_frame = new wxFrame(nullptr, wxID_ANY, "reference", wxDefaultPosition, wxSize(900, 700));
        m_pane = new CToolHelpWnd(m_frame, m_shell);
        m_output = new COutputWnd(m_frame);
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(m_pane, 0, wxEXPAND);
        sizer->Add(m_output, 1, wxEXPAND);
        m_pane->SetMinSize(wxSize(260, 600));
        m_frame->SetSizer(sizer);
        m_frame->Layout();
        m_frame->Show();
        m_shell.output = m_output;
        ASSERT_TRUE(PumpUntil([&] { return m_frame->IsShownOnScreen(); }));
        ASSERT_TRUE(PumpUntilQuiet());
    }
    void TearDown() override {
        m_frame->Destroy();
        PumpUntilQuiet();
    }

    TreeLines Lines(bool withState = true) {
        TreeLines lines;
        CViewTree* tree = m_pane->GetTree();
        wxTreeItemIdValue c1, c2;
        wxTreeItemId root = tree->GetRootItem();
        for (wxTreeItemId cat = tree->GetFirstChild(root, c1); cat.IsOk();
             cat = tree->GetNextChild(root, c1)) {
            std::string mark = withState && tree->IsExpanded(cat) ? "+" : "";
            lines.push_back("[" + tree->GetItemText(cat).utf8_string() + "]" + mark);
            for (wxTreeItemId f = tree->GetFirstChild(cat, c2); f.IsOk();
                 f = tree->GetNextChild(cat, c2))
                lines.push_back(tree->GetItemText(f).utf8_string());
        }
        return lines;
    }

    // The library's functions grouped by category, categories in the order first met.
    TreeLines LibraryLines(const std::function<bool(const Symbol*)>& keep, bool expanded) {
        std::vector<std::pair<std::string, std::vector<std::string>>> groups;
        for (const Symbol* s : m_functions) {
            if (!keep(s))
                continue;
            auto group = std::find_if(groups.begin(), groups.end(),
                                      [&](const auto& g) { return g.first == s->category; });
            if (group == groups.end())
                group = groups.insert(groups.end(), {s->category, {}});
            group->second.push_back(s->name);
        }
        TreeLines lines;
        for (const auto& [category, names] : groups) {
            lines.push_back("[" + category + "]" + (expanded ? "+" : ""));
            lines.insert(lines.end(), names.begin(), names.end());
        }
        return lines;
    }

    void SetSearchText(const std::string& text) {
        m_pane->GetSearchEdit()->SetValue(wxString::FromUTF8(text));
    }

    wxTreeItemId FindItem(const std::string& name) {
        CViewTree* tree = m_pane->GetTree();
        wxTreeItemIdValue c1, c2;
        wxTreeItemId root = tree->GetRootItem();
        for (wxTreeItemId cat = tree->GetFirstChild(root, c1); cat.IsOk();
             cat = tree->GetNextChild(root, c1)) {
            if (tree->GetItemText(cat).utf8_string() == name)
                return cat;
            for (wxTreeItemId f = tree->GetFirstChild(cat, c2); f.IsOk();
                 f = tree->GetNextChild(cat, c2))
                if (tree->GetItemText(f).utf8_string() == name)
                    return f;
        }
        return wxTreeItemId();
    }

    const Symbol* SymbolNamed(const std::string& name) {
        for (const Symbol* s : m_functions)
            if (s->name == name)
                return s;
        return nullptr;
    }

    std::vector<Symbol*> m_functions;
    wxFrame* m_frame = nullptr;
    CToolHelpWnd* m_pane = nullptr;
    COutputWnd* m_output = nullptr;
    // The shell's help goes to the output pane, as the main frame's does.
    struct OutputShell : FakeShell {
        void ShowFunctionHelp(const std::string& description, const std::string& example) override {
            if (output)
                output->ShowFunctionHelp(description, example);
        }
        COutputWnd* output = nullptr;
    } m_shell;
};

bool StartsWithIgnoringAsciiCase(const std::string& name, const std::string& text) {
    if (name.size() < text.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) !=
            std::tolower(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

TEST_F(ToolHelpWndTest, ListsTheLibrarysFunctionsByCategoryInLibraryOrder) {
    EXPECT_EQ(Lines(), LibraryLines([](const Symbol*) { return true; }, false));
    EXPECT_EQ(m_pane->GetId(), kToolHelpPaneId);
    EXPECT_EQ(m_pane->GetSearchButton()->GetLabel(), wxString::FromUTF8("搜索"));
    // Function items carry their function and image 3; category items nothing and image 1.
    CViewTree* tree = m_pane->GetTree();
    wxTreeItemId tap = FindItem("tap");
    ASSERT_TRUE(tap.IsOk());
    ASSERT_NE(m_pane->FunctionOf(tap), nullptr);
    EXPECT_EQ(m_pane->FunctionOf(tap)->tip, SymbolNamed("tap")->tip);
    EXPECT_EQ(tree->GetItemImage(tap), 3);
    wxTreeItemId category = tree->GetItemParent(tap);
    EXPECT_EQ(m_pane->FunctionOf(category), nullptr);
    EXPECT_EQ(tree->GetItemImage(category), 1);
}

TEST_F(ToolHelpWndTest, TypingNarrowsTheTreeToNamesStartingWithTheText) {
    struct Case {
        const char* text;
        bool anything; // whether some function must match
    } cases[] = {
        {"ta", true},             // table.* and tap, across two categories
        {"TA", true},             // case of ASCII letters ignored
        {"string.f", true},       // string.find, string.format
        {"math.absolute", false}, // longer than any name
        {"点击", false},          // typing never looks at tips
        {"tap\n", false},         // Enter goes into the search text
        {"zz", false},
    };
    for (const Case& c : cases) {
        SetSearchText(c.text);
        TreeLines want = LibraryLines(
            [&](const Symbol* s) { return StartsWithIgnoringAsciiCase(s->name, c.text); }, true);
        TreeLines got = Lines();
        // Filtering keeps items that stay in place, so compare as sets per category.
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << c.text;
        EXPECT_EQ(!got.empty(), c.anything) << c.text;
    }
}

TEST_F(ToolHelpWndTest, ClearingTheTextShowsEverythingCollapsedInFilterOrder) {
    SetSearchText("ta");
    TreeLines narrowed = Lines(false);
    SetSearchText("");
    // What stayed keeps its place; what comes back goes to the end of its category, and
    // categories that come back go to the end of the tree, each in the order of the names'
    // bytes.
    std::map<std::string, std::vector<std::string>> library;
    for (const Symbol* s : m_functions)
        library[s->category].push_back(s->name);
    auto byKey = [](std::vector<std::string> names) {
        std::sort(names.begin(), names.end(), ReferenceKeyLess);
        return names;
    };
    TreeLines want;
    std::vector<std::string> kept;
    for (size_t i = 0; i < narrowed.size();) {
        std::string category = narrowed[i].substr(1, narrowed[i].size() - 2);
        kept.push_back(category);
        want.push_back(narrowed[i]);
        std::vector<std::string> stayed;
        for (++i; i < narrowed.size() && narrowed[i][0] != '['; ++i)
            stayed.push_back(narrowed[i]);
        want.insert(want.end(), stayed.begin(), stayed.end());
        std::vector<std::string> back;
        for (const std::string& name : library[category])
            if (std::find(stayed.begin(), stayed.end(), name) == stayed.end())
                back.push_back(name);
        for (const std::string& name : byKey(back))
            want.push_back(name);
    }
    ASSERT_EQ(kept.size(), 2u);
    std::vector<std::string> rest;
    for (const auto& entry : library)
        if (std::find(kept.begin(), kept.end(), entry.first) == kept.end())
            rest.push_back(entry.first);
    for (const std::string& category : byKey(rest)) {
        want.push_back("[" + category + "]");
        for (const std::string& name : byKey(library[category]))
            want.push_back(name);
    }
    EXPECT_EQ(Lines(), want); // nothing expanded
}

TEST_F(ToolHelpWndTest, KeysInTheSearchTextEditItAndEveryChangeRefilters) {
    // The main window's accelerators, as the pane meets them when docked.
    m_frame->SetAcceleratorTable(CreateMainAccelerators());
    int commands = 0;
    m_frame->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++commands; });
    wxTextCtrl* edit = m_pane->GetSearchEdit();
    m_frame->Raise();
    edit->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == edit; }));
    wxUIActionSimulator sim;
    auto names = [&](const std::string& prefix) {
        TreeLines want = LibraryLines(
            [&](const Symbol* s) { return StartsWithIgnoringAsciiCase(s->name, prefix); },
            !prefix.empty());
        std::sort(want.begin(), want.end());
        return want;
    };
    auto shown = [&] {
        TreeLines got = Lines();
        std::sort(got.begin(), got.end());
        return got;
    };
    sim.Text("tab");
    EXPECT_TRUE(PumpUntilQuiet());
    EXPECT_EQ(edit->GetValue(), "tab");
    EXPECT_EQ(shown(), names("tab"));
    sim.Char(WXK_BACK);
    EXPECT_TRUE(PumpUntilQuiet());
    EXPECT_EQ(shown(), names("ta"));
    // Delete changes the text as much as Backspace does, so it refilters too.
    sim.Char(WXK_HOME);
    sim.Char(WXK_DELETE);
    EXPECT_TRUE(PumpUntilQuiet());
    EXPECT_EQ(edit->GetValue(), "a");
    EXPECT_EQ(shown(), names("a"));
    // Cut and paste act in the text instead of becoming the main window's commands.
    edit->SelectAll();
    sim.Char('x', wxMOD_CONTROL);
    EXPECT_TRUE(PumpUntilQuiet());
    EXPECT_EQ(edit->GetValue(), "");
    EXPECT_EQ(shown(), names(""));
    sim.Char('v', wxMOD_CONTROL);
    EXPECT_TRUE(PumpUntilQuiet());
    EXPECT_EQ(edit->GetValue(), "a");
    EXPECT_EQ(shown(), names("a"));
    EXPECT_EQ(commands, 0);
}

TEST_F(ToolHelpWndTest, SearchButtonAlsoFindsTextInTipsOnAWorker) {
    const std::string text = "毫秒";
    SetSearchText(text);
    EXPECT_TRUE(Lines().empty());
    m_pane->OnSearch();
    EXPECT_FALSE(m_pane->GetSearchEdit()->IsEnabled());
    EXPECT_FALSE(m_pane->GetSearchButton()->IsEnabled());
    ASSERT_TRUE(PumpUntil([this] { return !m_pane->IsSearching(); }));
    EXPECT_TRUE(m_pane->GetSearchEdit()->IsEnabled());
    EXPECT_TRUE(m_pane->GetSearchButton()->IsEnabled());
    TreeLines want =
        LibraryLines([&](const Symbol* s) { return s->tip.find(text) != std::string::npos; }, true);
    ASSERT_FALSE(want.empty());
    TreeLines got = Lines();
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
}

TEST_F(ToolHelpWndTest, TooltipShowsTheTipOfTheFunctionUnderTheMouse) {
    CViewTree* tree = m_pane->GetTree();
    wxTreeItemId category = FindItem("触控方法");
    ASSERT_TRUE(category.IsOk());
    tree->Expand(category);
    ASSERT_TRUE(PumpUntilQuiet());
    auto labelCentre = [&](const wxTreeItemId& item) {
        wxRect rect;
        EXPECT_TRUE(tree->GetBoundingRect(item, rect, true));
        return rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
    };
    m_pane->UpdateTipAt(labelCentre(FindItem("tap")));
    EXPECT_EQ(m_pane->GetTipText(), SymbolNamed("tap")->tip);
    EXPECT_EQ(m_pane->GetTreeTip()->GetText(), SymbolNamed("tap")->tip);
    // A category or empty space leaves the last tip in place.
    m_pane->UpdateTipAt(labelCentre(category));
    EXPECT_EQ(m_pane->GetTipText(), SymbolNamed("tap")->tip);
    m_pane->UpdateTipAt(wxPoint(5, tree->GetClientSize().y - 3));
    EXPECT_EQ(m_pane->GetTipText(), SymbolNamed("tap")->tip);
    m_pane->UpdateTipAt(labelCentre(FindItem("swipe")));
    EXPECT_EQ(m_pane->GetTipText(), SymbolNamed("swipe")->tip);
}

TEST_F(ToolHelpWndTest, RestingTheMouseOnAFunctionShowsItsTipReadably) {
    CViewTree* tree = m_pane->GetTree();
    wxTreeItemId category = FindItem("触控方法");
    ASSERT_TRUE(category.IsOk());
    tree->Expand(category);
    ASSERT_TRUE(PumpUntilQuiet());
    auto labelOnScreen = [&](const std::string& name) {
        wxRect rect;
        EXPECT_TRUE(tree->GetBoundingRect(FindItem(name), rect, true));
        return tree->ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    };
    m_frame->Raise();
    wxUIActionSimulator sim;
    sim.MouseMove(labelOnScreen("tap"));
    ASSERT_TRUE(PumpUntilQuiet());
    sim.MouseMove(labelOnScreen("tap") + wxPoint(1, 0));
    CHoverTip* tip = m_pane->GetTreeTip();
    ASSERT_TRUE(PumpUntil([&] { return tip->IsTipShown(); }, 3000));
    EXPECT_EQ(tip->GetPopup()->GetTipText(), SymbolNamed("tap")->tip);
    EXPECT_EQ(tip->GetPopup()->GetTipLabel()->GetBkColor(), wxColour(0xFF, 0xFF, 0xB4));
    EXPECT_LE(tip->GetPopup()->GetSize().x, CHoverTip::kMaxWidth + 2);
    EXPECT_TRUE(PumpUntil(
        [&] { return tip_pixels::ShowsDarkTextOnLight(tip->GetPopup()->GetTipLabel()); }, 10000));
    // Onto the next function: the tip on screen follows at once.
    sim.MouseMove(labelOnScreen("swipe"));
    EXPECT_TRUE(PumpUntil(
        [&] {
            return tip->IsTipShown() && tip->GetPopup()->GetTipText() == SymbolNamed("swipe")->tip;
        },
        2000));
    // A click hides it.
    sim.MouseClick();
    EXPECT_TRUE(PumpUntil([&] { return !tip->IsTipShown(); }, 2000));
}

// What the output pane's description page shows, whichever page the pane has.
std::string PageText(COutputWnd* output, const std::string& element) {
    wxWindow* page = output->GetTabs()->GetPage(1);
    if (auto* panel = dynamic_cast<CFunPanel*>(page)) {
        PumpUntil([panel] { return panel->IsPageReady(); }, 20000);
        return panel->GetElementHtml(element);
    }
    if (auto* text = dynamic_cast<wxTextCtrl*>(page))
        return text->GetValue().utf8_string();
    return std::string();
}

TEST_F(ToolHelpWndTest, ChoosingAFunctionShowsItsDescriptionAndExample) {
    m_output->GetTabs()->SetSelection(0);
    m_pane->ShowFunctionOf(FindItem("触控方法"));
    EXPECT_EQ(m_output->GetTabs()->GetSelection(), 0) << "a category shows nothing";

    const Symbol* tap = SymbolNamed("tap");
    ASSERT_FALSE(tap->demo.empty());
    m_pane->ShowFunctionOf(FindItem("tap"));
    EXPECT_EQ(m_output->GetTabs()->GetSelection(), 1);
    if (dynamic_cast<CFunPanel*>(m_output->GetTabs()->GetPage(1))) {
        EXPECT_EQ(PageText(m_output, "desc"), FunctionTextToHtml(tap->tip));
        EXPECT_EQ(PageText(m_output, "demoText"), FunctionTextToHtml(tap->demo));
    } else {
        std::string shown = PageText(m_output, "");
        EXPECT_NE(shown.find(tap->tip), std::string::npos);
        EXPECT_NE(shown.find(tap->demo), std::string::npos);
    }
}

// Behind another tab the pane is an empty panel; brought forward, it has its search text, its
// button and the library's tree before it paints.
TEST(ToolHelpWndBehindATab, IsMadeWhenItsTabComesForward) {
    FakeShell shell;
    shell.symbols = &BuiltinSymbols();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tabs", wxDefaultPosition, wxSize(600, 500));
    auto* tabs = new wxAuiNotebook(frame, wxID_ANY);
    auto* pane = new CToolHelpWnd(tabs, shell);
    tabs->AddPage(new wxPanel(tabs), "front", true);
    tabs->AddPage(pane, "reference", false);
    frame->Show();
    ASSERT_TRUE(PumpUntil([&] { return frame->IsShownOnScreen(); }));
    ASSERT_TRUE(PumpUntilQuiet());
    EXPECT_TRUE(pane->GetChildren().empty());

    tabs->SetSelection(1);
    auto* tree = dynamic_cast<CViewTree*>(pane->FindWindow(IDC_HELP_TREE));
    ASSERT_NE(tree, nullptr);
    EXPECT_NE(pane->FindWindow(IDC_HELP_SEARCH_EDIT), nullptr);
    EXPECT_NE(pane->FindWindow(IDC_HELP_SEARCH), nullptr);
    EXPECT_GT(tree->GetChildrenCount(tree->GetRootItem(), false), 0u);
    EXPECT_GT(tree->GetSize().GetHeight(), 0);
    frame->Destroy();
    PumpUntilQuiet();
}

} // namespace
