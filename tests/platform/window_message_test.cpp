#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>

#include "platform/command_ids.h"
#include "platform/window_message.h"
#include "tests/support/test_support.h"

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

// Runs the user-interface thread until every call queued to it so far has been handled: a mark
// queued now comes after them. What a dropped call would have done can be checked after it.
bool PumpUntilQueuedCallsRan() {
    bool marked = false;
    wxTheApp->CallAfter([&marked] { marked = true; });
    return PumpUntil([&marked] { return marked; });
}

class WindowMessageTest : public testing::Test {
protected:
    void SetUp() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "target");
        m_target = MessageTarget::Create(m_frame);
    }
    void TearDown() override {
        if (m_frame)
            m_frame->Destroy();
        PumpUntil([] { return true; });
    }
    wxFrame* m_frame = nullptr;
    std::shared_ptr<MessageTarget> m_target;
};

} // namespace

TEST_F(WindowMessageTest, SendOnTheUserInterfaceThreadRunsAtOnce) {
    int ran = 0;
    EXPECT_TRUE(SendToWindow(m_target, [&] { ++ran; }));
    EXPECT_EQ(ran, 1);
    m_target->SetClosing();
    EXPECT_FALSE(SendToWindow(m_target, [&] { ++ran; }));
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
                EXPECT_TRUE(SendToWindow(m_target, [&] {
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
    std::thread worker([&] { result = SendToWindow(m_target, [&] { ran = true; }) ? 1 : 0; });
    // The call is queued to the user-interface thread, which does not serve it; the target
    // starts closing instead.
    ASSERT_TRUE(testing_support::WaitFor([] { return wxTheApp->HasPendingEvents(); }, 5000));
    EXPECT_EQ(result.load(), -1);
    m_target->SetClosing();
    worker.join();
    EXPECT_EQ(result.load(), 0);
    ASSERT_TRUE(PumpUntilQueuedCallsRan());
    EXPECT_FALSE(ran);
}

TEST_F(WindowMessageTest, DestroyingTheWindowClosesTheTarget) {
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::atomic<int> delivered{0};
    std::thread worker([&] {
        while (!stop)
            if (!SendToWindow(m_target, [&delivered] { ++delivered; }))
                ++failures;
    });
    // Sends are going through before the window goes.
    ASSERT_TRUE(PumpUntil([&] { return delivered > 2; }));
    m_frame->Destroy();
    m_frame = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return failures > 0; }, 3000));
    EXPECT_TRUE(m_target->IsClosing());
    stop = true;
    worker.join();
}

TEST_F(WindowMessageTest, PostQueuesAndRunsLaterInOrder) {
    std::vector<int> seen;
    EXPECT_TRUE(PostToWindow(m_target, [&] { seen.push_back(1); }));
    std::thread([&] { PostToWindow(m_target, [&] { seen.push_back(2); }); }).join();
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(PumpUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    m_target->SetClosing();
    EXPECT_FALSE(PostToWindow(m_target, [&] { seen.push_back(3); }));
}

// A reply handed from a worker reaches the window's thread with its value, and is dropped once
// the window closes.
TEST_F(WindowMessageTest, OnWindowThreadHandsAWorkersValueToTheWindowUnlessItClosed) {
    const std::thread::id ui = std::this_thread::get_id();
    std::vector<std::string> seen;
    bool onUi = false;
    std::function<void(std::string)> reply =
        OnWindowThread<std::string>(m_target, [&](const std::string& value) {
            onUi = std::this_thread::get_id() == ui;
            seen.push_back(value);
        });
    std::thread([&] { reply("first"); }).join();
    ASSERT_TRUE(PumpUntil([&] { return !seen.empty(); }));
    EXPECT_TRUE(onUi);
    EXPECT_EQ(seen, std::vector<std::string>{"first"});

    std::thread([&] { reply("late"); }).join();
    m_target->SetClosing();
    ASSERT_TRUE(PumpUntilQueuedCallsRan());
    EXPECT_EQ(seen, std::vector<std::string>{"first"});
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
        EXPECT_EQ(CommandOf(wx), id) << id;
    }
    EXPECT_EQ(WxId(ID_EDIT_COPY), wxID_COPY);
    EXPECT_EQ(WxId(40000), wxID_NONE);
}
