// The function-description page in a window of its own: what the page shows after texts are
// set (read back from the browser), and its copy button.

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <wx/aui/auibook.h>
#include <wx/frame.h>
#include <wx/webview.h>

#include "editor/core/reference_page.h"
#include "editor/fun_panel.h"
#include "luamodel/symbol_library.h"
#include "platform/ui_helpers.h"
#include "platform/web_view.h"
#include "tests/support/event_pump.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::PumpUntilQuiet;
using testing_support::PumpUntil;

class FunPanelTest : public testing::Test {
protected:
    void SetUp() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "page", wxDefaultPosition, wxSize(640, 420));
        m_panel = new CFunPanel(&m_dialogs);
        ASSERT_EQ(m_panel->CreatePanel(m_frame, wxRect(0, 0, 640, 420)), 1);
        EXPECT_EQ(m_panel->GetId(), IDC_FUN_PANEL);
        m_frame->Show();
    }
    void TearDown() override {
        if (m_frame)
            m_frame->Destroy();
        PumpUntilQuiet();
    }

    // Waits until the browser shows what was set.
    bool Shown() {
        return PumpUntil([this] { return m_panel->IsPageReady(); }, 20000);
    }

    wxFrame* m_frame = nullptr;
    CFunPanel* m_panel = nullptr;
    RecordingDialogs m_dialogs;
};

// The browser is made late; a page that is shown before any text is set still loads.
TEST_F(FunPanelTest, ThePageLoadsWhenShownWithoutAText) {
    ASSERT_TRUE(Shown());
    EXPECT_EQ(m_panel->GetElementHtml("desc"), "");
}

TEST_F(FunPanelTest, TextsSetBeforeThePageLoadsShowOnceItHas) {
    m_panel->SetFunctionText("方法名称:tap\n语法:tap(x, y)", "tap(100, 100)");
    ASSERT_TRUE(Shown());
    EXPECT_EQ(m_panel->GetElementHtml("desc"), "方法名称:tap<br>语法:tap(x, y)");
    EXPECT_EQ(m_panel->GetElementHtml("demoText"), "tap(100, 100)");
}

TEST_F(FunPanelTest, NoScriptRunsWhileTheWindowIsBeingClosed) {
    ASSERT_TRUE(Shown());
    m_frame->Destroy(); // deleted in the next idle time
    // Waiting for the browser would run that idle time under the panel's feet.
    EXPECT_EQ(m_panel->GetElementHtml("desc"), "");
    m_panel->SetFunctionText("方法名称:tap", "tap(1, 1)");
    EXPECT_FALSE(m_panel->IsPageReady());
    EXPECT_TRUE(PumpUntil([] { return wxTopLevelWindows.empty(); }, 5000));
    m_frame = nullptr;
}

TEST_F(FunPanelTest, TextsShowAsWrittenAndReplaceThePreviousFunction) {
    ASSERT_TRUE(Shown());
    struct Case {
        const char* description;
        const char* example;
        const char* descHtml;
        const char* demoHtml;
    } cases[] = {
        {"one\ntwo", "if hp < 50 then\n    x = a&b\nend", "one<br>two",
         "if hp &lt; 50 then<br>    x = a&amp;b<br>end"},
        // Markup in a text is shown, not run: no script, no element.
        {"<b>x</b>", "<script>window.broken(</script>", "&lt;b&gt;x&lt;/b&gt;",
         "&lt;script&gt;window.broken(&lt;/script&gt;"},
        // An empty text empties its element rather than leaving another function's text.
        {"", "print(1)", "", "print(1)"},
        {"only a description", "", "only a description", ""},
    };
    for (const Case& c : cases) {
        m_panel->SetFunctionText(c.description, c.example);
        ASSERT_TRUE(Shown());
        EXPECT_EQ(m_panel->GetElementHtml("desc"), c.descHtml) << c.description;
        EXPECT_EQ(m_panel->GetElementHtml("demoText"), c.demoHtml) << c.example;
    }
}

TEST_F(FunPanelTest, CopyButtonCopiesTheExampleExactly) {
    const std::string example =
        "local t = {}\nfor i = 1, 3 do\n    if i < 2 then t[i] = i end\nend";
    m_panel->SetFunctionText("desc", example);
    ASSERT_TRUE(Shown());
    ASSERT_TRUE(SetClipboardText("before"));
    wxString ignored;
    ASSERT_TRUE(
        m_panel->GetBrowser()->RunScript("document.getElementById('btncopy').click();1", &ignored));
    ASSERT_TRUE(PumpUntil([this] { return !m_dialogs.Boxes().empty(); }, 10000));
    EXPECT_EQ(m_dialogs.Boxes(), std::vector<std::string>{"复制成功!"});
    EXPECT_EQ(GetClipboardText(), example);
}

TEST_F(FunPanelTest, ThePageCannotBeNavigatedAway) {
    m_panel->SetFunctionText("stays", "print(1)");
    ASSERT_TRUE(Shown());
    testing_support::TempDir temp;
    std::string other = (temp / "other.html").string();
    testing_support::WriteFileBytes(other, "<html><body><p id=\"desc\">gone</p></body></html>");
    // Seen by the browser (and refused by the panel) once it asks whether it may go there.
    bool asked = false;
    auto watch = [&asked](wxWebViewEvent& event) {
        asked = asked || event.GetURL().Contains("other.html");
        event.Skip();
    };
    m_panel->GetBrowser()->Bind(web_view::Navigating(), watch);
    m_panel->GetBrowser()->LoadURL("file://" + other);
    EXPECT_TRUE(PumpUntil([&] { return asked; }, 20000));
    EXPECT_TRUE(PumpUntilQuiet());
    m_panel->GetBrowser()->Unbind(web_view::Navigating(), watch);
    EXPECT_EQ(m_panel->GetElementHtml("desc"), "stays");
    m_panel->SetFunctionText("next", "print(2)");
    EXPECT_TRUE(m_panel->IsPageReady());
    EXPECT_EQ(m_panel->GetElementHtml("desc"), "next");
}

} // namespace
