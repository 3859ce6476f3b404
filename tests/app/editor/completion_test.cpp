#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/completion_messages.h"
#include "editor/completion_popup.h"
#include "editor/core/code_text.h"
#include "editor/core/completion_tip.h"
#include "editor/hover_tip.h"
#include "editor/hover_tip_label.h"
#include "editor/scintilla_messages.h"
#include "editor_fixture.h"
#include "luamodel/symbol_library.h"
#include "platform/scroll_bars.h"
#include "plugin_project.h"
#include "screen_shot.h"
#include "tip_pixels.h"

#include "project/file_view.h"
#include <wx/display.h>

using editor_test::EditorTest;
using editor_test::PumpUntil;
using editor_test::PumpUntilQuiet;
using editor_test::TextOf;

namespace {

using Names = std::vector<std::string>;

const Names kTa = {"tap", "table.sort", "table.remove", "table.insert", "table.concat"};

Names Listed(CListBoxEx* popup) {
    Names names;
    if (!popup->IsShown())
        return names;
    CListBoxCtrl* list = popup->GetList();
    for (int i = 0; i < list->GetCount(); ++i)
        names.push_back(list->GetText(i));
    return names;
}

int IndexOf(CListBoxEx* popup, const std::string& name) {
    CListBoxCtrl* list = popup->GetList();
    for (int i = 0; i < list->GetCount(); ++i)
        if (list->GetText(i) == name)
            return i;
    return -1;
}

const Symbol* Builtin(const SymbolLibrary& library, const std::string& name) {
    const SymbolTrieNode* node = library.Trie().FindNode(SymbolKey(name));
    return dynamic_cast<const Symbol*>(node ? node->payload() : nullptr);
}

bool TipShows(const std::string& text) {
    CTipPopup* tip = GetDescriptionTip();
    return tip && tip->IsShown() && tip->GetTipText() == text;
}

bool TipHidden() {
    CTipPopup* tip = GetDescriptionTip();
    return !tip || !tip->IsShown();
}

class CompletionTest : public EditorTest {
protected:
    // A view of a new file; its editor focused and empty.
    CvemtView* Fresh(const std::string& name) {
        CvemtView* view = OpenBytes(name, "");
        EXPECT_NE(view, nullptr);
        if (view)
            Focus(view->GetEditor());
        return view;
    }
    // Empties the editor, puts the text in and types `typed` after it.
    void Retype(CvemtView* view, const std::string& before, const std::string& typed) {
        CScintillaCtrl* e = view->GetEditor();
        e->ClearAll();
        e->AddText(wxString::FromUTF8(before));
        Settle();
        Type(typed);
    }
    void Down() { Key(WXK_DOWN); }
    void Up() { Key(WXK_UP); }
    // Moves the selection of a shown popup down to the named item with the arrow keys.
    void SelectByKeys(CListBoxEx* popup, const std::string& name) {
        int index = IndexOf(popup, name);
        ASSERT_GE(index, 0) << name;
        for (int i = 0; i <= index; ++i)
            Down();
        ASSERT_EQ(popup->GetList()->GetSelection(), index);
    }
    wxPoint ItemCentre(CListBoxEx* popup, int index) {
        CListBoxCtrl* list = popup->GetList();
        wxRect rect = list->GetItemRect(static_cast<size_t>(index));
        return list->ClientToScreen(rect.GetPosition() + wxPoint(40, rect.height / 2));
    }
};

} // namespace

TEST_F(CompletionTest, TypingListsTheMatchesLastFirst) {
    CvemtView* lua = Fresh("a.lua");
    ASSERT_NE(lua, nullptr);
    CListBoxEx* popup = lua->GetCompletionPopup();
    ASSERT_NE(popup, nullptr);
    struct Case {
        const char* before;
        const char* typed;
        Names listed; // empty: hidden
    };
    const Case cases[] = {
        {"", "ta", kTa},
        {"", "Ta", {}}, // case-sensitive
        {"", "if", {"if..then..end", "if..then..elseif..then..else..end", "if..then..else..end"}},
        {"x = ", "math.t", {"math.type ", "math.tointeger", "math.tan"}},
        {"", "t", {}},      // filled below: longer than seven rows
        {"", "tap(", {}},   // the word after "(" is empty
        {"", "  ", {}},     // only separators
        {"-- ", "ta", kTa}, // comments are words like any other
        {"s = \"", "ta", kTa},
        {"", "zz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + "|" + c.typed);
        Retype(lua, c.before, c.typed);
        if (std::string(c.typed) == "t") {
            EXPECT_GT(Listed(popup).size(), 7u);
            continue;
        }
        EXPECT_EQ(Listed(popup), c.listed);
        if (!popup->IsShown())
            continue;
        // Nothing selected; the word's range remembered; the popup just below the word's start.
        CScintillaCtrl* e = lua->GetEditor();
        EXPECT_EQ(popup->GetList()->GetSelection(), wxNOT_FOUND);
        int start = static_cast<int>(std::string(c.before).size());
        EXPECT_EQ(popup->GetWordStart(), start);
        EXPECT_EQ(popup->GetWordEnd(), start + static_cast<int>(std::string(c.typed).size()));
        wxPoint below =
            e->ClientToScreen(wxPoint(static_cast<int>(e->Send(SCI_POINTXFROMPOSITION, 0, start)),
                                      static_cast<int>(e->Send(SCI_POINTYFROMPOSITION, 0, start) +
                                                       e->Send(SCI_TEXTHEIGHT, 0))));
        EXPECT_EQ(popup->GetScreenPosition(), below);
        EXPECT_EQ(wxWindow::FindFocus(), e); // the editor keeps typing
    }
    lua->GetDocument()->Modify(false);
}

TEST_F(CompletionTest, PopupSizeHasAFloorAndAtMostSevenRows) {
    CvemtView* lua = Fresh("s.lua");
    ASSERT_NE(lua, nullptr);
    CListBoxEx* popup = lua->GetCompletionPopup();
    Type("tap");
    ASSERT_EQ(Listed(popup), Names{"tap"});
    EXPECT_EQ(popup->GetSize().x, 150);
    const int oneRow = popup->GetSize().y;
    Retype(lua, "", "t");
    ASSERT_GT(popup->GetList()->GetCount(), 7);
    EXPECT_EQ(popup->GetSize().y - oneRow, 6 * CListBoxCtrl::kRowHeight);
    EXPECT_FALSE(popup->GetList()->IsRowVisible(popup->GetList()->GetCount() - 1));
    lua->GetDocument()->Modify(false);
}

TEST_F(CompletionTest, PopupHasABorderAScrollBarWhenItMustAndTheTipBesideIt) {
    CvemtView* lua = Fresh("b.lua");
    ASSERT_NE(lua, nullptr);
    CListBoxEx* popup = lua->GetCompletionPopup();
    Type("ta");
    ASSERT_EQ(Listed(popup), kTa);
    // All rows shown: no scroll bar. More rows than shown: one that stays on screen.
    EXPECT_TRUE(PumpUntil([&] { return !HasVisibleClassicScrollBar(popup->GetList()); }));
    Retype(lua, "", "t");
    ASSERT_GT(popup->GetList()->GetCount(), 7);
    EXPECT_TRUE(PumpUntil([&] { return HasVisibleClassicScrollBar(popup->GetList()); }));

    // A dark frame round the white list, on every side.
    auto bordered = [&] {
        const wxRect r = popup->GetScreenRect();
        const wxImage image = screen_shot::Grab(r);
        if (!image.IsOk())
            return false;
        auto lum = [&](int x, int y) {
            return tip_pixels::Luminance(image.GetData() + 3 * (y * image.GetWidth() + x));
        };
        const int midX = 10, midY = r.height / 2;
        return lum(0, midY) < 160 && lum(r.width - 1, midY) < 160 && lum(midX, 0) < 160 &&
               lum(midX, r.height - 1) < 160 && lum(CListBoxEx::kBorder + 1, midY) > 200;
    };
    EXPECT_TRUE(PumpUntil(bordered, 3000));

    // The description tip sits beside the list, also where the screen ends on the right.
    const wxRect screen = wxDisplay(0u).GetGeometry();
    for (int right : {0, 1}) {
        SCOPED_TRACE(right ? "at the right edge" : "in the middle");
        Retype(lua, "", "ta");
        ASSERT_TRUE(popup->IsShown());
        if (right)
            popup->Move(screen.GetRight() - popup->GetSize().x - 5, popup->GetPosition().y);
        Down();
        ASSERT_TRUE(TipShows(Builtin(m_frame->Symbols(), "tap")->tip));
        const wxRect tip = GetDescriptionTip()->GetScreenRect();
        EXPECT_FALSE(tip.Intersects(popup->GetScreenRect()));
        EXPECT_TRUE(screen.Contains(tip));
    }
    lua->GetDocument()->Modify(false);
}

TEST_F(CompletionTest, ArrowsEnterAndOtherKeys) {
    CvemtView* lua = Fresh("k.lua");
    ASSERT_NE(lua, nullptr);
    CScintillaCtrl* e = lua->GetEditor();
    CListBoxEx* popup = lua->GetCompletionPopup();
    const Symbol* tap = Builtin(m_frame->Symbols(), "tap");
    const Symbol* sort = Builtin(m_frame->Symbols(), "table.sort");
    ASSERT_TRUE(tap && sort);

    // Up from no selection stays; down selects the first; the tip follows the selection.
    Type("ta");
    Up();
    EXPECT_EQ(popup->GetList()->GetSelection(), wxNOT_FOUND);
    Down();
    EXPECT_EQ(popup->GetList()->GetSelection(), 0);
    EXPECT_TRUE(TipShows(tap->tip));
    Down();
    EXPECT_EQ(popup->GetList()->GetSelection(), 1);
    EXPECT_TRUE(TipShows(sort->tip));
    // The description tip sits right of the popup at the item's height.
    CTipPopup* tip = GetDescriptionTip();
    EXPECT_EQ(tip->GetScreenPosition().x, popup->GetScreenPosition().x + popup->GetSize().x);
    Up();
    Up(); // at the first: nothing
    EXPECT_EQ(popup->GetList()->GetSelection(), 0);
    EXPECT_EQ(e->GetCurrentLine(), 0); // the arrows never reached the editor
    Key(WXK_RETURN);
    EXPECT_EQ(TextOf(e), "tap(100,100)");
    EXPECT_EQ(e->GetCurrentPos(), 12);
    EXPECT_FALSE(popup->IsShown());
    EXPECT_TRUE(TipHidden());
    // The Enter that chose the item typed nothing; the next one breaks the line.
    Key(WXK_RETURN);
    EXPECT_EQ(TextOf(e), "tap(100,100)" + std::string(e->GetEolText()));

    // Enter with no selection: nothing inserted, popup closed, the line broken.
    Retype(lua, "", "ta");
    ASSERT_TRUE(popup->IsShown());
    Key(WXK_RETURN);
    EXPECT_EQ(TextOf(e), "ta" + std::string(e->GetEolText()));
    EXPECT_FALSE(popup->IsShown());

    // A range gone stale (the text shrank before the popup refreshed) replaces nothing.
    Retype(lua, "x = ", "ta");
    Down();
    e->SetText("x");
    popup->InsertSelection(0);
    EXPECT_EQ(TextOf(e), "x");
    Settle();
    EXPECT_FALSE(popup->IsShown());

    // Tab types a tab, which ends the word: the popup closes.
    Retype(lua, "", "ta");
    Key(WXK_TAB);
    EXPECT_EQ(TextOf(e), "ta\t");
    EXPECT_FALSE(popup->IsShown());

    // Escape closes the popup and its tip and changes nothing.
    Retype(lua, "", "ta");
    Down();
    ASSERT_TRUE(TipShows(tap->tip));
    Key(WXK_ESCAPE);
    EXPECT_FALSE(popup->IsShown());
    EXPECT_TRUE(TipHidden());
    EXPECT_EQ(TextOf(e), "ta");

    // The mouse wheel moves the selection instead of scrolling.
    Retype(lua, "", "ta");
    ASSERT_EQ(Listed(popup), kTa);
    for (int rotation : {-120, -120, 120}) {
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.m_wheelRotation = rotation;
        wheel.m_wheelDelta = 120;
        wheel.SetEventObject(e);
        e->GetEventHandler()->ProcessEvent(wheel);
    }
    EXPECT_EQ(popup->GetList()->GetSelection(), 0);
    lua->GetDocument()->Modify(false);
}

TEST_F(CompletionTest, InsertionIndentsAndPlacesTheCaret) {
    CvemtView* lua = Fresh("i.lua");
    ASSERT_NE(lua, nullptr);
    CScintillaCtrl* e = lua->GetEditor();
    CListBoxEx* popup = lua->GetCompletionPopup();
    struct Case {
        const char* before;
        const char* typed;
        const char* choice;
        std::string text;
        int caret;
    };
    const Case cases[] = {
        {"    ", "if", "if..then..end", "    if then\r\n    \r\n    end", 7},
        {"", "rep", "repeat..until", "repeat\r\nuntil", 13},
        {"", "fun", "function..end", "function \r\nend", 9},
        {"x = ", "math.t", "math.tan", "x = math.tan(x)", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        Retype(lua, c.before, c.typed);
        ASSERT_TRUE(popup->IsShown());
        SelectByKeys(popup, c.choice);
        Key(WXK_RETURN);
        const Symbol* s = Builtin(m_frame->Symbols(), c.choice);
        ASSERT_NE(s, nullptr);
        if (c.caret < 0) { // a call: its data exactly, the caret after it
            EXPECT_EQ(TextOf(e), std::string(c.before) + s->data);
            EXPECT_EQ(e->GetCurrentPos(), static_cast<int>(TextOf(e).size()));
            continue;
        }
        EXPECT_EQ(TextOf(e), c.text);
        EXPECT_EQ(e->GetCurrentPos(), c.caret);
    }

    // A deletion leaving the caret inside a word: the whole word is replaced.
    e->ClearAll();
    e->AddText("x taXp y");
    e->GotoPos(5); // after "X"
    Settle();
    Key(WXK_BACK);
    ASSERT_EQ(Listed(popup), Names{"tap"});
    EXPECT_EQ(popup->GetWordStart(), 2);
    EXPECT_EQ(popup->GetWordEnd(), 5);
    Down();
    Key(WXK_RETURN);
    EXPECT_EQ(TextOf(e), "x tap(100,100) y");
    lua->GetDocument()->Modify(false);
}

TEST_F(CompletionTest, LayoutViewsListUiElements) {
    CvemtView* ui = Fresh("u.ui");
    ASSERT_NE(ui, nullptr);
    CScintillaCtrl* e = ui->GetEditor();
    CListBoxEx* popup = ui->GetCompletionPopup();
    Type("<");
    std::vector<Symbol*> elements;
    m_frame->Symbols().FindUiElementsByPrefix("<", elements);
    Names reversed;
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
        reversed.push_back((*it)->name);
    ASSERT_EQ(reversed.size(), 11u);
    EXPECT_EQ(Listed(popup), reversed);
    SelectByKeys(popup, "按钮");
    Key(WXK_RETURN);
    // The element's text, with the document's line ends.
    EXPECT_EQ(TextOf(e), ConvertLineEnds(Builtin(m_frame->Symbols(), "按钮")->data, "\r\n"));

    // A Chinese prefix, committed as an input method does, then chosen with a double click.
    e->ClearAll();
    Type("a ");
    e->ReplaceSel(std::string("多"));
    Settle();
    ASSERT_EQ(Listed(popup), Names{"多选框"});
    m_sim.MouseMove(ItemCentre(popup, 0));
    Settle();
    m_sim.MouseDblClick();
    Settle();
    EXPECT_EQ(TextOf(e),
              "a " + ConvertLineEnds(Builtin(m_frame->Symbols(), "多选框")->data, "\r\n"));
    EXPECT_FALSE(popup->IsShown());

    // Functions are not offered in layouts.
    Retype(ui, "", "ta");
    EXPECT_FALSE(popup->IsShown());
    ui->GetDocument()->Modify(false);
}

namespace {

// A project whose script "main.lua" sees the plug-in "p.luae"; the script's path.
std::string ScriptSeeingPlugin(const std::filesystem::path& folder,
                               const std::vector<std::string>& functions) {
    editor_test::MakePluginProject(folder, {{"p.luae", editor_test::PluginBytes(functions)}}, "");
    return (folder / "脚本" / "main.lua").string();
}

} // namespace

TEST_F(CompletionTest, PluginFunctionsComeFirst) {
    std::string script = ScriptSeeingPlugin(m_temp / "demo", {"tapTwice", "tap", "plugB", "plugA"});
    ASSERT_EQ(
        m_frame->GetFileView()->OpenProject((m_temp / "demo" / "demo.kdproj").string(), false),
        OpenProjectResult::kOpened);
    CvemtView* lua = Open(script);
    ASSERT_NE(lua, nullptr);
    Focus(lua->GetEditor());
    CListBoxEx* popup = lua->GetCompletionPopup();
    Type("plug");
    EXPECT_EQ(Listed(popup), (Names{"plugB", "plugA"}));
    Retype(lua, "", "ta");
    // "tap" twice, the plug-in's first; a name before the longer names it starts.
    Names expected = {"tap", "tapTwice"};
    expected.insert(expected.end(), kTa.begin(), kTa.end());
    EXPECT_EQ(Listed(popup), expected);
    // The plug-in's entry inserts its name.
    Down();
    EXPECT_TRUE(TipShows("tip tap"));
    Key(WXK_RETURN);
    EXPECT_EQ(TextOf(lua->GetEditor()), "tap");
    lua->GetDocument()->Modify(false);
}

TEST_F(CompletionTest, ClicksElsewhereAndDeactivationHide) {
    const size_t hooks = m_app->HookCount();
    CvemtView* lua = Fresh("c.lua");
    ASSERT_NE(lua, nullptr);
    EXPECT_EQ(m_app->HookCount(), hooks); // made at its first use
    CScintillaCtrl* e = lua->GetEditor();
    CListBoxEx* popup = lua->GetCompletionPopup();
    EXPECT_EQ(m_app->HookCount(), hooks + 1); // the popup registered itself

    // A click on an item selects it and shows its tip; the popup stays.
    Type("ta");
    ASSERT_TRUE(popup->IsShown());
    m_sim.MouseMove(ItemCentre(popup, 1));
    Settle();
    m_sim.MouseClick();
    Settle();
    EXPECT_TRUE(popup->IsShown());
    EXPECT_EQ(popup->GetList()->GetSelection(), 1);
    EXPECT_TRUE(TipShows(Builtin(m_frame->Symbols(), "table.sort")->tip));
    EXPECT_TRUE(PumpUntil(
        [&] { return tip_pixels::ShowsDarkTextOnLight(GetDescriptionTip()->GetTipLabel()); },
        10000));
    EXPECT_EQ(TextOf(e), "ta");

    // A click in the editor hides the popup and its tip.
    m_sim.MouseMove(e->GetScreenRect().GetBottomRight() - wxPoint(60, 60));
    Settle();
    m_sim.MouseClick();
    Settle();
    EXPECT_FALSE(popup->IsShown());
    EXPECT_TRUE(TipHidden());

    // So does a right click on another window, and the program losing the activation.
    Retype(lua, "", "ta");
    ASSERT_TRUE(popup->IsShown());
    wxMouseEvent right(wxEVT_RIGHT_DOWN);
    right.SetEventObject(m_frame);
    m_frame->GetEventHandler()->ProcessEvent(right);
    EXPECT_FALSE(popup->IsShown());
    Retype(lua, "", "ta");
    ASSERT_TRUE(popup->IsShown());
    wxActivateEvent deactivate(wxEVT_ACTIVATE_APP, false);
    wxTheApp->ProcessEvent(deactivate);
    EXPECT_FALSE(popup->IsShown());

    // Closing the view takes the popup out of the registry.
    lua->GetDocument()->Modify(false);
    lua->GetDocument()->DeleteAllViews();
    PumpUntil([&] { return m_app->HookCount() == hooks; });
    EXPECT_EQ(m_app->HookCount(), hooks);
}

TEST_F(CompletionTest, RestingOnAFunctionShowsItsTip) {
    CvemtView* lua = OpenBytes("h.lua", "x = tap(1, 2)\n");
    CvemtView* ui = OpenBytes("h.ui", "<tap/>\n");
    ASSERT_TRUE(lua && ui);
    struct Case {
        CvemtView* view;
        bool tip;
    };
    for (const Case& c : {Case{lua, true}, Case{ui, false}}) {
        SCOPED_TRACE(c.tip ? "lua" : "ui");
        c.view->GetFrame()->Raise();
        c.view->Activate(true);
        ASSERT_TRUE(PumpUntil([&] { return GetActiveView() == c.view; }));
        ASSERT_TRUE(PumpUntilQuiet());
        CScintillaCtrl* e = c.view->GetEditor();
        const int at = static_cast<int>(TextOf(e).find("tap")) + 1;
        const wxPoint over(static_cast<int>(e->Send(SCI_POINTXFROMPOSITION, 0, at)) + 2,
                           static_cast<int>(e->Send(SCI_POINTYFROMPOSITION, 0, at)) + 5);
        m_sim.MouseMove(e->ClientToScreen(over));
        ASSERT_TRUE(PumpUntilQuiet());
        m_sim.MouseMove(e->ClientToScreen(over + wxPoint(1, 0)));
        CHoverTip* hover = c.view->GetHoverTip();
        ASSERT_NE(hover, nullptr);
        if (!c.tip) {
            // Past the rest after which a code view would look the word up.
            ASSERT_TRUE(PumpUntilQuiet());
            ASSERT_TRUE(testing_support::PumpUntilTimerFired(kHoverDelayMs));
            ASSERT_TRUE(PumpUntilQuiet());
            EXPECT_FALSE(hover->IsTipShown());
            continue;
        }
        ASSERT_TRUE(PumpUntil([&] { return hover->IsTipShown(); }, 2000));
        EXPECT_EQ(hover->GetText(), Builtin(m_frame->Symbols(), "tap")->tip);
        EXPECT_EQ(hover->GetPopup()->GetTipText(), Builtin(m_frame->Symbols(), "tap")->tip);
        EXPECT_LE(hover->GetPopup()->GetSize().x, CHoverTip::kMaxWidth + 2);
        EXPECT_TRUE(PumpUntil(
            [&] { return tip_pixels::ShowsDarkTextOnLight(hover->GetPopup()->GetTipLabel()); },
            10000));
        // Within ten pixels of where the movement began the tip stays; eleven away it goes.
        // On a loaded display the view's 300 ms rest can end between two moves and start a new
        // anchor, so each move waits until the view has seen it and the distances are taken
        // from the anchor the view holds; a rest that ends in between starts the round again.
        wxPoint seen(-1, -1);
        auto record = [&](wxMouseEvent& event) {
            if (event.GetEventType() == wxEVT_MOTION)
                seen = event.GetPosition();
            event.Skip();
        };
        e->Bind(wxEVT_MOTION, record);
        auto moveTo = [&](const wxPoint& client) {
            seen = wxPoint(-1, -1);
            m_sim.MouseMove(e->ClientToScreen(client));
            return PumpUntil([&] { return seen == client; }, 5000);
        };
        const HoverState& state = c.view->GetHoverState();
        wxPoint to = over + wxPoint(2, 0);
        bool gone = false;
        for (int round = 0; round < 5 && !gone; ++round) {
            if (round > 0)
                to += wxPoint(1, 0); // a move to where the pointer is makes no motion
            ASSERT_TRUE(moveTo(to));
            if (state.tracking != 1)
                continue;
            const wxPoint anchor(state.anchorX, state.anchorY);
            auto sameAnchor = [&] { return state.tracking == 1 && state.anchorX == anchor.x; };
            to = anchor + wxPoint(kHoverSlop, 0);
            ASSERT_TRUE(moveTo(to));
            if (!sameAnchor())
                continue;
            EXPECT_TRUE(hover->IsTipShown());
            to = anchor + wxPoint(kHoverSlop + 1, 0);
            ASSERT_TRUE(moveTo(to));
            if (!sameAnchor())
                continue;
            EXPECT_FALSE(hover->IsTipShown());
            EXPECT_EQ(hover->GetText(), "");
            gone = true;
        }
        e->Unbind(wxEVT_MOTION, record);
        EXPECT_TRUE(gone);
    }
}

TEST_F(CompletionTest, EverythingInsertedTakesTheFilesLineEnds) {
    for (const std::string eol : {"\r\n", "\n"}) {
        SCOPED_TRACE(eol == "\n" ? "LF" : "CR LF");
        const std::string name = eol == "\n" ? "lf" : "crlf";
        CvemtView* lua = OpenBytes(name + ".lua", "a = 1" + eol);
        ASSERT_NE(lua, nullptr);
        CScintillaCtrl* e = lua->GetEditor();
        Focus(e);
        e->DocumentEnd();
        // A completion with a line end in it, then Enter.
        Type("rep");
        CListBoxEx* popup = lua->GetCompletionPopup();
        ASSERT_TRUE(popup->IsShown());
        SelectByKeys(popup, "repeat..until");
        Key(WXK_RETURN);
        e->DocumentEnd();
        Key(WXK_RETURN);
        EXPECT_EQ(TextOf(e), "a = 1" + eol + "repeat" + eol + "until" + eol);
        // Formatting keeps them.
        Chord('T');
        EXPECT_EQ(TextOf(e), "a = 1" + eol + "repeat" + eol + "until" + eol);

        // A palette snippet in a layout.
        CvemtView* layout = OpenBytes(name + ".ui", "<a>" + eol + "</a>" + eol);
        ASSERT_NE(layout, nullptr);
        layout->GetEditor()->GotoPos(static_cast<int>(3 + eol.size()));
        layout->InsertSnippet("<b>\n<c/>\n</b>\n");
        EXPECT_EQ(TextOf(layout->GetEditor()),
                  "<a>" + eol + "<b>" + eol + "<c/>" + eol + "</b>" + eol + "</a>" + eol);
        lua->GetDocument()->Modify(false);
        layout->GetDocument()->Modify(false);
    }
}

// The popup over the editor's scroll-bar strip leaves nothing of itself there once it is gone:
// the strip shows again what it showed before.
TEST_F(CompletionTest, AHiddenPopupLeavesNoPixelsOnTheScrollBarStrip) {
    CvemtView* lua = Fresh("strip.lua");
    ASSERT_NE(lua, nullptr);
    CScintillaCtrl* e = lua->GetEditor();
    CListBoxEx* popup = lua->GetCompletionPopup();
    std::string lines;
    for (int i = 0; i < 200; ++i)
        lines += "x = " + std::to_string(i) + "\n";
    Retype(lua, lines, "");
    ASSERT_TRUE(PumpUntil([&] { return e->IsShownOnScreen(); }));
    const wxRect editor = e->GetScreenRect();
    const wxRect strip(editor.GetRight() - 24, editor.y + 40, 24, 120);
    auto same = [](const wxImage& a, const wxImage& b) {
        return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
               std::equal(a.GetData(), a.GetData() + 3 * a.GetWidth() * a.GetHeight(), b.GetData());
    };
    // What the strip shows once the screen has settled: two reads alike.
    wxImage before;
    ASSERT_TRUE(PumpUntil([&] {
        wxImage now = screen_shot::Grab(strip);
        const bool settled = same(now, before);
        before = now;
        return settled;
    }));
    Type("ta");
    ASSERT_TRUE(popup->IsShown());
    popup->Move(strip.GetRight() - popup->GetSize().x / 2, strip.y);
    ASSERT_TRUE(PumpUntil([&] { return !same(screen_shot::Grab(strip), before); }))
        << "the popup never covered the strip";
    Key(WXK_ESCAPE);
    ASSERT_FALSE(popup->IsShown());
    EXPECT_TRUE(PumpUntil([&] { return same(screen_shot::Grab(strip), before); }, 5000));
    lua->GetDocument()->Modify(false);
}
