// Typing into a code view key by key, as an author does: brackets the view closes are typed
// over and taken back with Backspace, and Enter ends the line unless an item of the completion
// list was chosen.

#include <cstring>
#include <string>

#include "editor/completion_popup.h"
#include "editor_fixture.h"
#include "tests/support/keyboard.h"

using editor_test::EditorTest;
using editor_test::TextOf;
using testing_support::Keyboard;

namespace {

class TypingTest : public EditorTest {
protected:
    // A view of a new script holding `text`, focused, the caret at `caret`.
    CScintillaCtrl* Fresh(const std::string& name, const std::string& text = "", int caret = 0) {
        CvemtView* view = OpenBytes(name, text);
        EXPECT_NE(view, nullptr);
        if (!view)
            return nullptr;
        m_view = view;
        Focus(view->GetEditor());
        view->GetEditor()->GotoPos(caret);
        return view->GetEditor();
    }
    // Types the keys: '\b' is Backspace, '\n' Enter, anything else the character.
    bool Keys(CScintillaCtrl* editor, const std::string& keys) {
        return m_keyboard.TypeInto(editor, keys);
    }
    void TearDown() override {
        if (m_view)
            m_view->GetDocument()->Modify(false);
        EditorTest::TearDown();
    }

    Keyboard m_keyboard;
    CvemtView* m_view = nullptr;
};

} // namespace

TEST_F(TypingTest, ClosersTypingPutInAreTypedOverAndTakenBackWithThePair) {
    struct Case {
        const char* text; // in the file
        int caret;
        const char* keys;
        const char* result;
        int caretAfter; // -1: at the end
    };
    const Case cases[] = {
        // Each closer typed right before the one "(" or "{" put in steps over it.
        {"", 0, "print(string.rep(\"ab\", 3) .. \"END\")",
         "print(string.rep(\"ab\", 3) .. \"END\")", -1},
        {"", 0, "t = {f(1), {2}}", "t = {f(1), {2}}", -1},
        {"", 0, "a(b(c)) x", "a(b(c)) x", -1},
        // Backspace between an opener and the closer it brought takes both, also once what was
        // typed between them is gone again.
        {"", 0, "f(\b", "f", 1},
        {"", 0, "x = {\b", "x = ", 4},
        {"", 0, "g(ab\b\b\b", "g", 1},
        // A closer typed over is the author's: Backspace takes that one only.
        {"", 0, "h(a)\b", "h(a", 3},
        // Closers the author typed are typed again, not over.
        {"k)", 1, ")", "k))", 2},
        {"m(x)", 3, ")", "m(x))", 4},
        {"n()", 2, "\b", "n)", 1},
    };
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        CScintillaCtrl* editor = Fresh("t" + std::to_string(++file) + ".lua", c.text, c.caret);
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(Keys(editor, c.keys));
        EXPECT_EQ(TextOf(editor), c.result);
        EXPECT_EQ(editor->GetCurrentPos(),
                  c.caretAfter < 0 ? static_cast<int>(std::strlen(c.result)) : c.caretAfter);
        m_view->GetDocument()->Modify(false);
    }
}

TEST_F(TypingTest, EnterEndsTheLineUnlessACompletionWasChosen) {
    CScintillaCtrl* editor = Fresh("enter.lua");
    ASSERT_NE(editor, nullptr);
    CListBoxEx* popup = m_view->GetCompletionPopup();
    ASSERT_NE(popup, nullptr);

    // The list opens for the one-letter word with nothing chosen: Enter closes it and breaks
    // the line.
    ASSERT_TRUE(Keys(editor, "local t"));
    ASSERT_TRUE(popup->IsShown());
    ASSERT_EQ(popup->GetList()->GetSelection(), wxNOT_FOUND);
    ASSERT_TRUE(Keys(editor, "\nx = 1"));
    EXPECT_EQ(TextOf(editor), "local t\r\nx = 1");
    EXPECT_FALSE(popup->IsShown());

    // With an item chosen, Enter completes it and breaks nothing.
    ASSERT_TRUE(Keys(editor, "\nta"));
    ASSERT_TRUE(popup->IsShown());
    ASSERT_TRUE(m_keyboard.Press(WXK_DOWN));
    ASSERT_EQ(popup->GetList()->GetSelection(), 0);
    ASSERT_TRUE(Keys(editor, "\n"));
    EXPECT_EQ(TextOf(editor), "local t\r\nx = 1\r\ntap(100,100)");
}
