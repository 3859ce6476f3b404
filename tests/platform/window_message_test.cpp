#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>

#include "platform/command_ids.h"
#include "platform/window_message.h"

namespace {

using Clock = std::chrono::steady_clock;

bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000) {
    wxEventLoop loop;
    wxEventLoopActivator activate(&loop);
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (Clock::now() > end)
            return false;
        while (loop.Pending())
            loop.Dispatch();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle(); // deletes destroyed top-level windows
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class WindowMessageTest : public testing::Test {
protected:
    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, "target");
        target_ = MessageTarget::Create(frame_);
    }
    void TearDown() override {
        if (frame_)
            frame_->Destroy();
        PumpUntil([] { return true; });
    }
    wxFrame* frame_ = nullptr;
    std::shared_ptr<MessageTarget> target_;
};

} // namespace

TEST_F(WindowMessageTest, SendOnTheUserInterfaceThreadRunsAtOnce) {
    int ran = 0;
    EXPECT_TRUE(SendToWindow(target_, [&] { ++ran; }));
    EXPECT_EQ(ran, 1);
    target_->SetClosing();
    EXPECT_FALSE(SendToWindow(target_, [&] { ++ran; }));
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(SendToWindow(nullptr, [&] { ++ran; }));
}

TEST_F(WindowMessageTest, SendFromWorkersRunsOnTheUserInterfaceThreadInOrderAndWaits) {
    const std::thread::id ui = std::this_thread::get_id();
    std::vector<int> seen;
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < 300; ++i) {
                int value = w * 1000 + i;
                bool onUi = false;
                EXPECT_TRUE(SendToWindow(target_, [&] {
                    onUi = std::this_thread::get_id() == ui;
                    seen.push_back(value);
                }));
                // Returned only after the call ran.
                EXPECT_TRUE(onUi);
            }
            ++finished;
        });
    }
    ASSERT_TRUE(PumpUntil([&] { return finished == 3; }, 20000));
    for (auto& worker : workers)
        worker.join();
    ASSERT_EQ(seen.size(), 900u);
    int last[3] = {-1, -1, -1};
    for (int value : seen) {
        int w = value / 1000;
        EXPECT_GT(value % 1000, last[w]);
        last[w] = value % 1000;
    }
}

TEST_F(WindowMessageTest, ClosingReleasesAWaitingWorkerWithoutRunningItsCall) {
    std::atomic<int> result{-1};
    bool ran = false;
    std::thread worker([&] { result = SendToWindow(target_, [&] { ran = true; }) ? 1 : 0; });
    // The user-interface thread does not serve it; the target starts closing instead.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(result.load(), -1);
    target_->SetClosing();
    worker.join();
    EXPECT_EQ(result.load(), 0);
    PumpUntil([] { return false; }, 50);
    EXPECT_FALSE(ran);
}

TEST_F(WindowMessageTest, DestroyingTheWindowClosesTheTarget) {
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::thread worker([&] {
        while (!stop)
            if (!SendToWindow(target_, [] {}))
                ++failures;
    });
    PumpUntil([] { return false; }, 50);
    frame_->Destroy();
    frame_ = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return failures > 0; }, 3000));
    EXPECT_TRUE(target_->IsClosing());
    stop = true;
    worker.join();
}

TEST_F(WindowMessageTest, PostQueuesAndRunsLaterInOrder) {
    std::vector<int> seen;
    EXPECT_TRUE(PostToWindow(target_, [&] { seen.push_back(1); }));
    std::thread([&] { PostToWindow(target_, [&] { seen.push_back(2); }); }).join();
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(PumpUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    target_->SetClosing();
    EXPECT_FALSE(PostToWindow(target_, [&] { seen.push_back(3); }));
}

TEST(CommandIds, EveryWindowsIdReachesWxWithinItsRangeAndBack) {
    const int ids[] = {ID_FILE_NEW,
                       ID_EDIT_COPY,
                       ID_APP_ABOUT,
                       ID_CONNECT_DEVICE,
                       ID_RESET_LAYOUT,
                       ID_DONATE,
                       ID_CLOSE_OTHERS,
                       ID_NEXT_PANE,
                       ID_SAVE_ALL,
                       ID_RUN_SCRIPT,
                       ID_VIEW_APPLOOK_VS_2005,
                       ID_OPEN_CONTAINING_FOLDER,
                       ID_VIEW_STATUS_BAR};
    for (int id : ids) {
        int wx = WxId(id);
        EXPECT_GT(wx, 0) << id;
        EXPECT_LE(wx, 32767) << id;
        EXPECT_EQ(WindowsId(wx), id) << id;
    }
    EXPECT_EQ(WxId(ID_EDIT_COPY), wxID_COPY);
    EXPECT_EQ(WxId(40000), wxID_NONE);
}
