// The function-description page where the program shows it: the output pane of the main frame.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <wx/aui/auibook.h>
#include <wx/webview.h>

#include "app/main_frame.h"
#include "app/output_wnd.h"
#include "editor/fun_panel.h"
#include "luamodel/symbol_library.h"
#include "tests/app/shell_fixture.h"

namespace {

using shell_test::PumpUntil;

// The page where the program shows it: the output pane of the main frame at its default size.
class FunctionPageInFrameTest : public shell_test::ShellTest {
protected:
    // A number the page computes; -1 when the script fails.
    int PageNumber(CFunPanel* panel, const std::string& script) {
        wxString result;
        if (!panel->GetBrowser()->RunScript(wxString::FromUTF8(script), &result))
            return -1;
        long value = -1;
        return result.ToLong(&value) ? static_cast<int>(value) : -1;
    }
};

TEST_F(FunctionPageInFrameTest, DescriptionExampleAndCopyButtonReadWellAtTheDefaultSize) {
    std::vector<Symbol*> functions;
    m_frame->Symbols().GetSymbolsOfKind(functions, kSymbolFunction);
    const Symbol* tap = nullptr;
    for (const Symbol* s : functions)
        if (s->name == "tap")
            tap = s;
    ASSERT_NE(tap, nullptr);
    COutputWnd* output = m_frame->GetOutputWnd();
    output->ShowFunctionHelp(tap->tip, tap->demo);
    auto* panel = dynamic_cast<CFunPanel*>(output->GetTabs()->GetPage(1));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(PumpUntil([panel] { return panel->IsPageReady(); }, 20000));
    // Laid out for the pane's size.
    ASSERT_TRUE(PumpUntil(
        [&] {
            return PageNumber(panel, "window.innerHeight") > 0 &&
                   std::abs(PageNumber(panel, "window.innerHeight") -
                            panel->GetBrowser()->GetClientSize().y) <= 2;
        },
        5000));
    // The button's caption is one line.
    EXPECT_EQ(PageNumber(panel, "var r = document.createRange();"
                                "r.selectNodeContents(document.getElementById('btncopy'));"
                                "r.getClientRects().length"),
              1);
    // Every line of the description and the example is inside the pane.
    for (const char* id : {"desc", "demoText", "btncopy"})
        EXPECT_LE(PageNumber(panel, std::string("Math.ceil(document.getElementById('") + id +
                                        "').getBoundingClientRect().bottom)"),
                  PageNumber(panel, "window.innerHeight"))
            << id;
}

} // namespace
