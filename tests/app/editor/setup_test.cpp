#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/gbk.h"
#include "editor/code_edit_ctrls.h"
#include "editor/scintilla_messages.h"
#include "editor_fixture.h"
#include "luamodel/symbol_library.h"
#include "screen_shot.h"

using editor_test::EditorTest;
using editor_test::PumpUntil;
using editor_test::TextOf;

namespace {

struct Look {
    long fore;
    long back;
    bool bold;
};

Look StyleLook(CScintillaCtrl* e, int style) {
    return {static_cast<long>(e->Send(SCI_STYLEGETFORE, style)),
            static_cast<long>(e->Send(SCI_STYLEGETBACK, style)),
            e->Send(SCI_STYLEGETBOLD, style) != 0};
}

int StyleOf(CScintillaCtrl* e, const std::string& text, const std::string& what) {
    size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    e->Send(SCI_COLOURISE, 0, -1);
    return static_cast<int>(e->Send(SCI_GETSTYLEAT, at));
}

} // namespace

TEST_F(EditorTest, LuaWordsCommentsAndStringsTakeTheirColours) {
    std::vector<Symbol*> functions;
    m_frame->Symbols().GetSymbolsOfKind(functions, kSymbolFunction);
    ASSERT_FALSE(functions.empty());
    std::string library;
    for (const Symbol* symbol : functions)
        if (library.empty() && symbol->name.size() > 1 &&
            symbol->name.find_first_not_of(
                "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_") == std::string::npos)
            library = symbol->name;
    ASSERT_FALSE(library.empty());
    const std::string text =
        "local s = \"str\" -- note\n--[[ block ]]\nx = [[long]]\n" + library +
        "()\nplain()\nc = 'quoted'\n";
    CvemtView* view = OpenBytes("colours.lua", text);
    ASSERT_NE(view, nullptr);
    CScintillaCtrl* e = view->GetEditor();

    struct Case {
        const char* what;
        int style;
        Look look;
    };
    const long white = SciRgb(255, 255, 255);
    const Case cases[] = {
        {"local", SCE_LUA_WORD, {SciRgb(0, 0, 255), white, true}},
        {"\"str\"", SCE_LUA_STRING, {SciRgb(136, 0, 0), white, false}},
        {"-- note", SCE_LUA_COMMENTLINE, {SciRgb(0, 128, 0), white, false}},
        {"--[[ block", SCE_LUA_COMMENT, {SciRgb(0, 128, 0), white, false}},
        {"[[long]]", SCE_LUA_LITERALSTRING, {SciRgb(136, 0, 0), white, false}},
        {"'quoted'", SCE_LUA_CHARACTER, {SciRgb(136, 0, 0), white, false}},
        {"plain", 11 /* identifier */, {SciRgb(0, 0, 0), white, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int style = StyleOf(e, text, c.what);
        EXPECT_EQ(style, c.style);
        Look look = StyleLook(e, style);
        EXPECT_EQ(look.fore, c.look.fore);
        EXPECT_EQ(look.back, c.look.back);
        EXPECT_EQ(look.bold, c.look.bold);
    }
    // Library functions: keyword set 1, bold dark blue.
    EXPECT_EQ(StyleOf(e, text, library + "()"), SCE_LUA_WORD2);
    Look lib = StyleLook(e, SCE_LUA_WORD2);
    EXPECT_EQ(lib.fore, SciRgb(50, 65, 120));
    EXPECT_TRUE(lib.bold);
    Look plugin = StyleLook(e, SCE_LUA_WORD3);
    EXPECT_EQ(plugin.fore, SciRgb(0, 0, 128));
    EXPECT_TRUE(plugin.bold);
    EXPECT_EQ(StyleLook(e, STYLE_LINENUMBER).fore, SciRgb(43, 145, 175));
    // The Windows design's font, or the installed CJK face in its place.
    std::string face = EditorFontFace("新宋体");
    EXPECT_TRUE(face == "新宋体" || face.find("WenQuanYi") == 0) << face;
    EXPECT_EQ(e->StyleGetFaceName(SCE_LUA_WORD).utf8_string(), face);
    EXPECT_EQ(e->StyleGetFaceName(SCE_LUA_STRING).utf8_string(), face);
    EXPECT_EQ(e->StyleGetSize(STYLE_DEFAULT), 10);
}

TEST_F(EditorTest, XmlStylesOfALayout) {
    const std::string text = "<窗口 宽度=\"1\"><!-- c --></窗口>";
    CvemtView* view = OpenBytes("l.ui", Utf8ToGbk(text));
    ASSERT_NE(view, nullptr);
    CScintillaCtrl* e = view->GetEditor();
    EXPECT_EQ(e->Send(SCI_GETLEXER), SCLEX_XML);
    struct Case {
        const char* what;
        int style;
        long fore;
    };
    const Case cases[] = {
        {"窗口", 1, SciRgb(0, 0, 255)},
        {"宽度", 3, SciRgb(255, 0, 0)},
        {"\"1\"", 6, SciRgb(0, 0, 128)},
        {"<!--", 9, SciRgb(0, 128, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int style = StyleOf(e, text, c.what);
        EXPECT_EQ(style, c.style);
        EXPECT_EQ(e->Send(SCI_STYLEGETFORE, style), c.fore);
    }
    EXPECT_NE(e->Send(SCI_STYLEGETBOLD, STYLE_CONTROLCHAR), 0);
}

namespace {

// How far a pixel is from a colour: the largest difference of a channel.
int Distance(const unsigned char* rgb, long colour) {
    const int channels[] = {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                            static_cast<int>((colour >> 16) & 0xFF)};
    int most = 0;
    for (int i = 0; i < 3; ++i)
        most = std::max(most, std::abs(rgb[i] - channels[i]));
    return most;
}

// What the screen shows of the text [start, end) of a line: the pixel nearest to the colour
// (its distance) and the ground right of the line's text.
struct LineLook {
    int nearest = 255;
    wxColour ground;
};

LineLook LookOf(CScintillaCtrl* e, int start, int end, long colour) {
    LineLook look;
    const wxPoint from = e->PointFromPosition(start);
    const int height = e->TextHeight(e->LineFromPosition(start));
    const wxRect word(e->ClientToScreen(from),
                      wxSize(e->PointFromPosition(end).x - from.x, height));
    const wxImage text = screen_shot::Grab(word);
    if (!text.IsOk())
        return look;
    for (int i = 0; i < text.GetWidth() * text.GetHeight(); ++i)
        look.nearest = std::min(look.nearest, Distance(text.GetData() + 3 * i, colour));
    const int lineEnd = e->GetLineEndPosition(e->LineFromPosition(start));
    const wxPoint after =
        e->ClientToScreen(e->PointFromPosition(lineEnd) + wxPoint(30, height / 2));
    const wxImage ground = screen_shot::Grab(wxRect(after, wxSize(1, 1)));
    if (ground.IsOk())
        look.ground = wxColour(ground.GetRed(0, 0), ground.GetGreen(0, 0), ground.GetBlue(0, 0));
    return look;
}

} // namespace

TEST_F(EditorTest, TheCaretLineShowsItsGroundAndKeepsTheTextColours) {
    CvemtView* view = OpenBytes("caret.lua", "print('x')\r\nprint('x')\r\n");
    ASSERT_NE(view, nullptr);
    CScintillaCtrl* e = view->GetEditor();
    Focus(e);
    e->GotoPos(e->GetLineEndPosition(0)); // the caret clear of the word
    e->Send(SCI_COLOURISE, 0, -1);
    const long colour = e->Send(SCI_STYLEGETFORE, e->Send(SCI_GETSTYLEAT, 0));
    const int second = e->PositionFromLine(1);
    // "print" in its own colour on the caret line as on the next, on a ground of its own.
    LineLook caretLine, plainLine;
    EXPECT_TRUE(PumpUntil(
        [&] {
            caretLine = LookOf(e, 0, 5, colour);
            plainLine = LookOf(e, second, second + 5, colour);
            return plainLine.nearest <= 8 && caretLine.nearest <= 8 && caretLine.ground != *wxWHITE;
        },
        10000))
        << "caret line: nearest " << caretLine.nearest << " ground "
        << caretLine.ground.GetAsString(wxC2S_HTML_SYNTAX) << ", next line: nearest "
        << plainLine.nearest;
    EXPECT_EQ(plainLine.ground, *wxWHITE);
    EXPECT_GT(caretLine.ground.Red(), 200) << "a light ground";
}

TEST_F(EditorTest, LineNumberMarginFitsOneDigitAndKeepsItsWidth) {
    CvemtView* view = OpenBytes("m.lua", "");
    ASSERT_NE(view, nullptr);
    CScintillaCtrl* e = view->GetEditor();
    wxIntPtr width = e->Send(SCI_GETMARGINWIDTHN, 0);
    // Sized once at creation for "1" with six spaces either side: five digits fit.
    EXPECT_GE(width, e->Send(SCI_TEXTWIDTH, STYLE_LINENUMBER, std::string("10000")));
    std::string lines;
    for (int i = 0; i < 10000; ++i)
        lines += "x\r\n";
    e->AddTextRaw(lines.data(), static_cast<int>(lines.size()));
    EXPECT_EQ(e->Send(SCI_GETMARGINWIDTHN, 0), width);
    EXPECT_EQ(e->Send(SCI_GETMARGINWIDTHN, 1), 13);
    EXPECT_EQ(e->Send(SCI_GETMARGINSENSITIVEN, 1), 1);
    EXPECT_EQ(e->Send(SCI_GETMARGINSENSITIVEN, 0), 0);
    view->GetDocument()->Modify(false);
}

TEST_F(EditorTest, ClickingAFoldBoxFoldsAndUnfolds) {
    CvemtView* view = OpenBytes("fold.lua", "function f()\r\n  x()\r\n  y()\r\nend\r\nz()\r\n");
    ASSERT_NE(view, nullptr);
    CScintillaCtrl* e = view->GetEditor();
    m_frame->Raise();
    e->SetFocus();
    PumpUntil([&] { return e->IsShownOnScreen(); });
    e->Send(SCI_COLOURISE, 0, -1);
    ASSERT_NE(e->Send(SCI_GETFOLDLEVEL, 0) & SC_FOLDLEVELHEADERFLAG, 0);
    ASSERT_NE(e->Send(SCI_GETLINEVISIBLE, 1), 0);

    auto clickMargin = [&](int margin) {
        int x = 0;
        for (int m = 0; m < margin; ++m)
            x += static_cast<int>(e->Send(SCI_GETMARGINWIDTHN, m));
        x += static_cast<int>(e->Send(SCI_GETMARGINWIDTHN, margin)) / 2;
        wxPoint line = e->PointFromPosition(0);
        wxPoint screen = e->ClientToScreen(wxPoint(x, line.y + e->TextHeight(0) / 2));
        m_sim.MouseMove(screen);
        Settle();
        m_sim.MouseClick();
        Settle();
    };
    clickMargin(1);
    EXPECT_TRUE(PumpUntil([&] { return e->Send(SCI_GETLINEVISIBLE, 1) == 0; }, 2000));
    EXPECT_EQ(e->Send(SCI_GETFOLDEXPANDED, 0), 0);
    clickMargin(1);
    EXPECT_TRUE(PumpUntil([&] { return e->Send(SCI_GETLINEVISIBLE, 1) != 0; }, 2000));
    // The line-number margin folds nothing.
    clickMargin(0);
    EXPECT_NE(e->Send(SCI_GETLINEVISIBLE, 1), 0);
    EXPECT_NE(e->Send(SCI_GETFOLDEXPANDED, 0), 0);
}

TEST_F(EditorTest, ControlLetterBindingsOfTheControlAreGone) {
    CvemtView* view = OpenBytes("keys.lua", "abc\r\ndef\r\n");
    ASSERT_NE(view, nullptr);
    CScintillaCtrl* e = view->GetEditor();
    Focus(e);
    e->SetSelection(0, 3);
    Chord('D');                              // would duplicate the line
    Chord('U');                              // would lower the case
    Chord('U', wxMOD_CONTROL | wxMOD_SHIFT); // would raise the case
    EXPECT_EQ(TextOf(e), "abc\r\ndef\r\n");
    EXPECT_FALSE(view->GetDocument()->IsModified());
}

TEST_F(EditorTest, TabInsertsATabAndEnterEndsLinesWithCrLf) {
    CvemtView* view = OpenBytes("tab.lua", "");
    ASSERT_NE(view, nullptr);
    CScintillaCtrl* e = view->GetEditor();
    Focus(e);
    Key(WXK_TAB);
    Type("x");
    Key(WXK_RETURN);
    EXPECT_EQ(TextOf(e), "\tx\r\n    ");
    EXPECT_EQ(e->GetColumn(1), 4);
    Key(WXK_BACK);
    EXPECT_EQ(TextOf(e), "\tx\r\n   ");
    view->GetDocument()->Modify(false);
}
