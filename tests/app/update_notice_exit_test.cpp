// A mandatory update notice in the running program: closing its dialog ends the program by its
// ordinary exit, which offers modified documents for saving first.

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <wx/docview.h>
#include <wx/webview.h>

#include "update/update_check.h"
#include "app/update_dlg.h"
#include "editor/vemt_view.h"
#include "platform/ui_helpers.h"
#include "tests/app/shell_fixture.h"
#include "tests/update/update_test_support.h"
#include "tests/support/close_box.h"
#include "tests/support/modal_script.h"

namespace {

using shell_test::PumpUntil;
using testing_support::ModalScript;

const std::string kNotice = "<html><body><p id=\"notice\">必须更新到版本 6</p></body></html>";

class UpdateNoticeExitTest : public shell_test::ShellTest {
protected:
    void TearDown() override {
        shell_test::ShellTest::TearDown();
        m_check.Stop();
    }

    // Starts the frame's update check against a loopback server serving a mandatory notice,
    // signed with the test key.
    void StartMandatoryNotice() {
        update_test::NoProxies();
        m_page = update_test::SignedPage(update_test::NoticeJson(6, 1, kNotice),
                                         update_test::NoticePrivateKey());
        m_server = std::make_unique<update_test::LoopbackHttpServer>(
            [this](const std::string&, int) { return update_test::HttpReply(200, m_page); });
        setenv("QUOBIN_UPDATE_URL", m_server->Url().c_str(), 1);
        ASSERT_TRUE(m_check.Start(
            MakeUpdateNoticeHandler(m_frame, m_frame->GetMessageTarget(), m_frame->Desktop(),
                                    m_frame->Dialogs()),
            update_test::NoticePublicKey()));
        setenv("QUOBIN_UPDATE_URL", "off", 1);
    }

    std::string m_page;
    std::unique_ptr<update_test::LoopbackHttpServer> m_server;
    UpdateCheck m_check;
};

TEST_F(UpdateNoticeExitTest, ClosingTheNoticeEndsTheProgramAfterOfferingToSave) {
    std::string path = (m_temp / "main.lua").string();
    testing_support::WriteFileBytes(path, "x = 1\n");
    ASSERT_EQ(m_frame->OpenDocumentAtLine(path, 0, kDocScript), 1);
    auto* view = dynamic_cast<CvemtView*>(GetActiveView());
    ASSERT_NE(view, nullptr);
    view->GetCtrl()->AppendText("y = 2\n");
    ASSERT_TRUE(view->GetDocument()->IsModified());
    Answer(wxYES); // save main.lua

    CUpdateDlg* notice = nullptr;
    ModalScript script;
    script.Then(
        "notice shown",
        [&] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<CUpdateDlg*>(window))
                    if (dialog->IsModal() && dialog->IsLoaded() && !dialog->GetBrowser()->IsBusy())
                        notice = dialog;
            return notice != nullptr;
        },
        [&] { EXPECT_TRUE(testing_support::ClickCloseBox(notice)); });
    script.Start(30000);
    StartMandatoryNotice();

    ASSERT_TRUE(PumpUntil([&] { return m_app->GetMainFrame() == nullptr; }, 30000))
        << script.StuckAt();
    EXPECT_TRUE(script.Finished()) << script.StuckAt();
    ASSERT_FALSE(Boxes().empty());
    EXPECT_NE(Boxes()[0].find("main.lua"), std::string::npos) << Boxes()[0];
    EXPECT_EQ(testing_support::ReadFileBytes(path), "x = 1\ny = 2\n");
    // What is left of the notice's browser is torn down while events still flow.
    EXPECT_TRUE(PumpUntil([] {
        for (wxWindow* window : wxTopLevelWindows)
            if (dynamic_cast<CUpdateDlg*>(window))
                return false;
        return true;
    }));
    EXPECT_TRUE(shell_test::PumpUntilQuiet());
}

} // namespace
