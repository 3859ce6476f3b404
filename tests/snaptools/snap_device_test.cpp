#include <signal.h>

#include <filesystem>
#include <fstream>

#include <wx/button.h>

#include "base/app_paths.h"
#include "device/core/dev_client.h"
#include "snap_fixture.h"
#include "snaptools/snap_picture.h"
#include "tests/support/gif_bytes.h"
#include "tests/support/test_support.h"

using namespace snap_test;

TEST_F(SnapTest, ScreenshotWithoutADeviceOpensTheDeviceSearch) {
    ASSERT_FALSE(m_devices.Client().IsConnected());
    m_pane->OnDeviceSnap();
    EXPECT_EQ(m_shell.searches, 1); // the shell's device search, over the pane
    EXPECT_TRUE(m_pane->IsCommandEnabled(ID_SNAP_DEVICE));
    EXPECT_EQ(m_view->Tabs()->GetPageCount(), 0u);
}

#ifdef QUOBIN_AGENT_PROGRAM
class AgentTest : public SnapTest {
protected:
    void StartAgent(std::vector<std::string> extra) {
        std::string program = QUOBIN_AGENT_PROGRAM;
        std::vector<std::string> args = {
            program,        "--host", "127.0.0.1", "--cmd-port",  "0",
            "--event-port", "0",      "--quiet",   "--port-file", (m_dir / "ports").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        m_pid = testing_support::SpawnProgram(args);
        ASSERT_NE(m_pid, 0);
        int cmdPort = 0, eventPort = 0;
        ASSERT_TRUE(testing_support::WaitForAgentPorts(m_dir / "ports", &cmdPort, &eventPort, 500));
        // Connecting blocks; it runs on a worker while the user-interface thread keeps going.
        int connected = -1;
        std::thread worker(
            [&] { connected = m_devices.Client().Connect("127.0.0.1", cmdPort, eventPort); });
        worker.join();
        ASSERT_EQ(connected, 1);
    }
    void TearDown() override {
        m_devices.Client().Disconnect();
        if (m_pid > 0)
            testing_support::EndProcess(m_pid, SIGTERM);
        SnapTest::TearDown();
    }
    std::string SnapFile() const { return GetSnapshotPath() + "snap.png"; }

    testing_support::TempDir m_dir;
    pid_t m_pid = 0;
};

TEST_F(AgentTest, ScreenshotOpensTheDevicePictureAndDeletesTheFile) {
    StartAgent({"--screenshot", GridPath()});
    wxButton* snap = m_pane->Buttons()[0];
    m_pane->OnDeviceSnap();
    EXPECT_FALSE(m_pane->IsCommandEnabled(ID_SNAP_DEVICE));
    m_pane->UpdateWindowUI(wxUPDATE_UI_RECURSE); // the idle pass greys the button out
    EXPECT_FALSE(snap->IsEnabled());
    ASSERT_TRUE(WaitFor([&] { return m_pane->IsCommandEnabled(ID_SNAP_DEVICE); }));
    m_pane->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(snap->IsEnabled());
    ASSERT_EQ(m_view->Tabs()->GetPageCount(), 1u);
    const BgrImage& picture = Page(0)->Picture();
    EXPECT_EQ(picture.width, 64);
    EXPECT_EQ(PictureColorAt(picture, 10, 20), GridColor(10, 20));
    EXPECT_FALSE(std::filesystem::exists(SnapFile()));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AgentTest, EmptyAnswerGivesNoTabSaysSoAndTheButtonComesBack) {
    // A stale file from an earlier fetch must not be shown as this one's answer.
    std::filesystem::create_directories(GetSnapshotPath());
    testing_support::WriteFileBytes(SnapFile(), testing_support::ReadFileBytes(GridPath()));
    StartAgent({"--screenshot", (m_dir / "missing.png").string()});
    m_pane->OnDeviceSnap();
    ASSERT_TRUE(WaitFor([&] { return m_pane->IsCommandEnabled(ID_SNAP_DEVICE); }, 30));
    EXPECT_EQ(m_view->Tabs()->GetPageCount(), 0u);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"截图失败，请重试"});
}

// A device's answer is a file like any other: a GIF whose frame is far larger than its picture
// is refused before it is decoded, and the file goes.
TEST_F(AgentTest, AScreenshotWhoseFrameIsTooLargeIsRefusedWithItsReason) {
    const std::string bomb = (m_dir / "bomb.gif").string();
    testing_support::WriteFileBytes(bomb, gif_test::Gif(100, 100, {{0, 0, 9000, 8000, false}}));
    StartAgent({"--screenshot", bomb});
    m_pane->OnDeviceSnap();
    ASSERT_TRUE(WaitFor([&] { return m_pane->IsCommandEnabled(ID_SNAP_DEVICE); }, 30));
    ASSERT_TRUE(WaitFor([&] { return !Boxes().empty(); }));
    EXPECT_EQ(m_view->Tabs()->GetPageCount(), 0u);
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           "图片尺寸过大(9000x8000)，最大支持32768x32768且不超过67108864像素:\n" +
                           SnapFile()});
    EXPECT_FALSE(std::filesystem::exists(SnapFile()));
}
#endif
