#include "snaptools/code_dlg.h"

#include <gtest/gtest.h>

#include <functional>

#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "platform/ui_helpers.h"
#include "tests/support/close_box.h"
#include "tests/support/modal_script.h"
#include "tests/support/mouse_click.h"

// What the author copied stays on the clipboard when the box is closed with Esc or its close
// box; only 复制代码 copies the snippet.
TEST(CodeDlg, OnlyTheCopyButtonCopies) {
    const std::string code = "intX,intY = findColor(0,0,0,0,\"0000FF\",0,0.9)";
    const struct {
        const char* way;
        std::function<void(CCodeDlg*)> close;
        int result;
        bool copies;
    } ways[] = {
        {"Esc", [](CCodeDlg*) { wxUIActionSimulator().Char(WXK_ESCAPE); }, wxID_CANCEL, false},
        {"close box", [](CCodeDlg* d) { EXPECT_TRUE(testing_support::ClickCloseBox(d)); },
         wxID_CANCEL, false},
        {"复制代码", [](CCodeDlg* d) { testing_support::ClickOnScreen(d->FindWindow(wxID_OK)); },
         wxID_OK, true},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        ASSERT_TRUE(SetClipboardText("the author's own text"));
        CCodeDlg dialog(nullptr);
        dialog.SetCode(code);
        testing_support::ModalScript script;
        script.ThenFocused(&dialog, dialog.CodeText())
            .Then(
                "closing", [] { return true; }, [&] { way.close(&dialog); });
        script.Start(20000);
        EXPECT_EQ(dialog.ShowModal(), way.result);
        EXPECT_TRUE(script.Finished()) << script.StuckAt();
        EXPECT_EQ(GetClipboardText(), way.copies ? code : "the author's own text");
    }
}
