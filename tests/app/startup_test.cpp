#include <wx/aui/auibar.h>
#include <wx/menu.h>
#include <wx/stockitem.h>

#include "app/app_looks.h"
#include "app/output_wnd.h"
#include "editor/tool_help_wnd.h"
#include "platform/command_ids.h"
#include "shell_fixture.h"

using shell_test::PumpUntil;
using shell_test::PumpUntilQuiet;
using shell_test::ShellTest;

namespace {

// What the start's first paints show: the log's text at its first paint, and how often the
// toolbars paint.
class PaintWatch : public wxEventFilter {
public:
    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() != wxEVT_PAINT)
            return Event_Skip;
        auto* log = dynamic_cast<CLogView*>(event.GetEventObject());
        if (log && !logPainted) {
            logPainted = true;
            firstLogText = log->GetText().utf8_string();
        }
        toolbarPaints += dynamic_cast<wxAuiToolBar*>(event.GetEventObject()) != nullptr;
        return Event_Skip;
    }
    bool logPainted = false;
    std::string firstLogText;
    int toolbarPaints = 0;
};

class FirstPaintTest : public ShellTest {
protected:
    void BeforeStart() override { wxEvtHandler::AddFilter(&m_paints); }
    void TearDown() override {
        wxEvtHandler::RemoveFilter(&m_paints);
        ShellTest::TearDown();
    }
    PaintWatch m_paints;
};

} // namespace

TEST_F(ShellTest, StartUpCreatesSettingsFoldersAndWelcomeLine) {
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(m_programDir) / "cfg.xml"));
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(m_programDir) / "snapshot"));
    std::string cfg =
        testing_support::ReadFileBytes(std::filesystem::path(m_programDir) / "cfg.xml");
    EXPECT_NE(cfg.find("<config"), std::string::npos);

    EXPECT_TRUE(m_frame->IsShown());
    EXPECT_EQ(m_frame->GetTitle(), "Quobin");
    wxMenuBar* bar = m_frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    std::vector<std::string> menus;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        menus.push_back(bar->GetMenuLabel(i).utf8_string());
    EXPECT_EQ(menus, (std::vector<std::string>{"文件(&F)", "编辑(&E)", "视图(&V)", "设备(&D)",
                                               "更多(&M)"}));
    for (const char* pane : {"fileview", "output", "toolhelp", "toolbar"})
        EXPECT_TRUE(m_frame->GetAuiManager().GetPane(pane).IsShown()) << pane;

    std::string log = LogText();
    EXPECT_NE(log.find("] 欢迎使用Quobin\n"), std::string::npos) << log;
    EXPECT_EQ(log[0], '[');
    EXPECT_TRUE(Boxes().empty());
}

// The welcome line and the toolbar's command states are in before the window is shown: the
// first paint shows them, and neither pane paints again for them at the first idle moment.
TEST_F(FirstPaintTest, TheFirstPaintShowsTheWelcomeLineAndTheToolbarsStates) {
    ASSERT_TRUE(m_frame->IsShownOnScreen());
    ASSERT_TRUE(PumpUntilQuiet());
    ASSERT_TRUE(m_paints.logPainted);
    EXPECT_NE(m_paints.firstLogText.find("] 欢迎使用Quobin\n"), std::string::npos)
        << m_paints.firstLogText;
    EXPECT_EQ(m_paints.toolbarPaints, 1);
    EXPECT_FALSE(m_frame->GetMainToolBar()->GetToolEnabled(WxId(ID_EDIT_CUT)));
}

// The reference pane behind the palette's tab is made once the window has painted, without
// being asked.
TEST_F(ShellTest, TheReferencePaneIsMadeAfterTheFirstPaint) {
    wxWindow* reference = m_frame->GetRightTabs()->GetPage(0);
    ASSERT_TRUE(PumpUntil([&] { return reference->FindWindow(IDC_HELP_TREE) != nullptr; }));
    EXPECT_EQ(m_frame->GetRightTabs()->GetSelection(), 1);
}

// The libraries of the device link and of the update check are loaded at their first use: at
// start they would cost every start their loading and binding.
TEST_F(ShellTest, StartUpLoadsNeitherTheMessagingNorTheTransferLibrary) {
    const std::string maps = testing_support::ReadFileBytes("/proc/self/maps");
    ASSERT_FALSE(maps.empty());
    for (const char* library : {"libzmq.so", "libcurl.so"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library;
}

// The class library's own texts (its stock buttons) are Chinese once the window is up.
TEST_F(ShellTest, TheClassLibrarysTextsAreChineseOnceTheWindowIsUp) {
    EXPECT_EQ(wxGetStockLabel(wxID_CANCEL, wxSTOCK_NOFLAGS).utf8_string(), "取消");
}

TEST_F(ShellTest, DeviceAndProjectCommandsShowAndBindNoKeys) {
    // Ctrl+C belongs to copy and Ctrl+N/Ctrl+O to the new and open document commands: these
    // items neither take those keys nor show them.
    wxMenuBar* bar = m_frame->GetMenuBar();
    for (int id : {ID_CONNECT_DEVICE, ID_DISCONNECT_DEVICE, ID_NEW_PROJECT, ID_OPEN_PROJECT}) {
        wxMenuItem* item = bar->FindItem(WxId(id));
        ASSERT_NE(item, nullptr) << id;
        EXPECT_EQ(item->GetAccel(), nullptr) << id;
        EXPECT_EQ(item->GetItemLabel().Find("Ctrl+"), wxNOT_FOUND) << id;
    }
    wxMenuItem* copy = bar->FindItem(WxId(ID_EDIT_COPY));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->GetAccel(), nullptr);
    EXPECT_EQ(copy->GetAccel()->GetKeyCode(), 'C');
    delete copy->GetAccel();
}

TEST_F(ShellTest, HookRegistryCallsEveryPopupOnceAndStillDeliversTheEvent) {
    int calledA = 0, calledB = 0;
    int a = 0, b = 0;
    m_app->RegisterPopup(&a, [&](void* context, wxEvent&) {
        EXPECT_EQ(context, &a);
        ++calledA;
        return true;
    });
    m_app->RegisterPopup(&b, [&](void*, wxEvent&) {
        ++calledB;
        return false;
    });
    m_app->RegisterPopup(&a, [&](void*, wxEvent&) { return true; }); // already a key
    EXPECT_EQ(m_app->HookCount(), 2u);

    bool delivered = false;
    m_frame->Bind(
        wxEVT_MENU, [&](wxCommandEvent&) { delivered = true; }, 6999);
    wxCommandEvent event(wxEVT_MENU, 6999);
    m_frame->GetEventHandler()->ProcessEvent(event);
    // The filter runs for events dispatched from the loop; hand one through the queue too.
    wxCommandEvent queued(wxEVT_MENU, 6999);
    m_frame->GetEventHandler()->AddPendingEvent(queued);
    shell_test::PumpUntil([&] { return calledA > 0 && calledB > 0; });
    EXPECT_TRUE(delivered);
    EXPECT_GT(calledA, 0);
    EXPECT_EQ(calledA, calledB);

    m_app->UnregisterPopup(&a);
    m_app->UnregisterPopup(&b);
    EXPECT_EQ(m_app->HookCount(), 0u);
}

class StoredLookTest : public ShellTest {
protected:
    void BeforeStart() override {
        InitProfile();
        wxConfigBase::Get()->Write("ApplicationLook", m_storedLook);
        wxConfigBase::Get()->Flush();
    }
    long m_storedLook = ID_VIEW_APPLOOK_OFF_2007_SILVER;
};

TEST_F(StoredLookTest, StoredLookIsRestoredAndAChosenOneStored) {
    EXPECT_EQ(m_frame->GetAppLook(), ID_VIEW_APPLOOK_OFF_2007_SILVER);
    EXPECT_TRUE(m_frame->IsCommandChecked(ID_VIEW_APPLOOK_OFF_2007_SILVER));
    EXPECT_FALSE(m_frame->IsCommandChecked(ID_VIEW_APPLOOK_VS_2005));

    wxCommandEvent choose(wxEVT_MENU, WxId(ID_VIEW_APPLOOK_OFF_2007_BLACK));
    m_frame->GetEventHandler()->ProcessEvent(choose);
    EXPECT_EQ(m_frame->GetAppLook(), ID_VIEW_APPLOOK_OFF_2007_BLACK);
    EXPECT_TRUE(m_frame->IsCommandChecked(ID_VIEW_APPLOOK_OFF_2007_BLACK));

    // What the next start reads: the profile file itself.
    std::string profile = testing_support::ReadFileBytes(m_temp / "config" / "vemt" / "vemt.conf");
    EXPECT_NE(profile.find("ApplicationLook=216"), std::string::npos) << profile;
}

class UnknownLookTest : public StoredLookTest {
protected:
    void BeforeStart() override {
        m_storedLook = 999;
        StoredLookTest::BeforeStart();
    }
};

TEST_F(UnknownLookTest, UnknownStoredLookStartsWithNoLookMarked) {
    EXPECT_EQ(m_frame->GetAppLook(), 999);
    for (int look = ID_VIEW_APPLOOK_WIN_2000; look <= ID_VIEW_APPLOOK_OFF_2007_AQUA; ++look)
        EXPECT_FALSE(m_frame->IsCommandChecked(look)) << look;
    EXPECT_FALSE(IsKnownAppLook(999));
}
