// A main frame made by another host than the program's application: it reaches for nothing it
// was not handed. It shows the system's dialogs and hands files to the system's desktop, opens no
// documents (it has no templates) and leaves the reset-layout command undone.
#include <memory>

#include <wx/docview.h>
#include <wx/weakref.h>

#include "app/shell_device.h"
#include "luamodel/symbol_library.h"
#include "platform/command_ids.h"
#include "services/shell_util.h"
#include "shell_fixture.h"

namespace {

using testing_support::PumpUntil;
using testing_support::PumpUntilQuiet;

TEST(FrameWithoutHost, RefusesWhatOnlyTheProgramGivesAndClosesCleanly) {
    testing_support::TempDir temp;
    testing_support::PrepareShellEnvironment(temp.path());
    std::string script = (temp / "a.lua").string();
    testing_support::WriteFileBytes(script, "print(1)\n");
    // The application object of this test program holds dialogs the frame must not reach for.
    RecordingDialogs appDialogs;
    CvemtApp* app = GetApp();
    ASSERT_NE(app, nullptr);
    app->SetDialogs(&appDialogs);

    auto manager = std::make_unique<wxDocManager>();
    ShellDevice device;
    SymbolLibrary symbols;
    wxWeakRef<CMainFrame> frame(new CMainFrame(manager.get(), device, symbols, nullptr));
    ASSERT_TRUE(frame->Init());
    frame->Show();
    ASSERT_TRUE(PumpUntilQuiet());

    EXPECT_NE(&frame->Dialogs(), &appDialogs);
    EXPECT_EQ(&frame->Dialogs(), &frame->Dialogs()); // made once
    EXPECT_EQ(&frame->Desktop(), &SystemDesktop());
    EXPECT_EQ(frame->OpenDocumentAtLine(script, 1, kDocScript), 0);
    EXPECT_EQ(frame->ActiveView(), nullptr);

    // The reset-layout command asks nothing and keeps the frame.
    frame->ProcessCommand(WxId(ID_RESET_LAYOUT));
    ASSERT_TRUE(PumpUntilQuiet());
    EXPECT_TRUE(frame && frame->IsShown());
    EXPECT_TRUE(appDialogs.Boxes().empty());

    frame->Close(true);
    EXPECT_TRUE(PumpUntil([&] { return !frame; }, 5000));
    app->SetDialogs(nullptr);
}

} // namespace
