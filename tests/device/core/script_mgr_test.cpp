#include "device/core/script_mgr.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/output_log.h"
#include "protocol/frame.h"
#include "tests/device/core/fake_device.h"
#include "tests/device/core/script_events.h"
#include "tests/support/test_support.h"

namespace {

const Bytes kMagic = {0x88, 0x77, 0x66, 0x55};

// The pack lock the managers are handed, and what the stand-in packer does on the next run.
std::mutex g_packLock;
std::mutex g_packMutex;
std::string g_packedPath;   // empty: the pack fails
std::string g_compileError; // reported through the sink before the result
std::atomic<int> g_packCalls{0};

int FakePack(ILog* log, std::mutex* packLock, const char* projectFile, int storeCompiled,
             std::string* outPath) {
    ++g_packCalls;
    EXPECT_EQ(packLock, &g_packLock);
    EXPECT_EQ(storeCompiled, 0);
    std::lock_guard<std::mutex> hold(g_packMutex);
    if (!g_compileError.empty())
        log->Log(2, "main.lua", g_compileError.c_str());
    if (g_packedPath.empty())
        return 0;
    *outPath = g_packedPath;
    return 1;
}

std::string g_previewPath;
std::atomic<bool> g_previewGate{true};

void FakePreview(std::mutex* packLock, const char*, const char*, std::string* outPath) {
    EXPECT_EQ(packLock, &g_packLock);
    while (!g_previewGate.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    *outPath = g_previewPath;
}

class ScriptMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_client->SetListener(m_manager);
        m_manager->OnScriptEnd(); // a failed test before must not leave a run marked
        testing_support::WriteFileBytes(m_dir / "demo.qb", "QB-BYTES");
        std::lock_guard<std::mutex> hold(g_packMutex);
        g_packedPath = (m_dir / "demo.qb").string();
        g_compileError.clear();
        g_packCalls = 0;
    }
    void TearDown() override {
        m_client->Disconnect();
        m_client->DrainEvents();
        EXPECT_TRUE(Eventually([&] { return !m_manager->IsRunning(); }));
        EXPECT_TRUE(Eventually([&] { return m_manager->IsPreviewIdle(); }));
    }
    void Connect(FakeDevice& device) {
        ASSERT_EQ(m_client->Connect("127.0.0.1", device.CommandPort(), device.EventPort()), 1);
    }
    static std::optional<Bytes> Answer(const Bytes& request, int run, int stop) {
        switch (request[0]) {
        case DEV_CMD_RUN_SCRIPT:
            return IntReply(run);
        case DEV_CMD_STOP_SCRIPT:
            return IntReply(stop);
        default:
            return IntReply(1);
        }
    }
    size_t CountOf(FakeDevice& device, int command) {
        size_t n = 0;
        for (const Bytes& r : device.Requests())
            n += !r.empty() && r[0] == command;
        return n;
    }

    DevClient m_ownedClient;
    ScriptMgr m_ownedManager{m_ownedClient, PackFunctions{FakePack, FakePreview, &g_packLock}};
    DevClient* m_client = &m_ownedClient;
    ScriptMgr* m_manager = &m_ownedManager;
    RecordingScriptEvents m_events;
    testing_support::TempDir m_dir;
};

TEST_F(ScriptMgrTest, AcceptedRunSendsThePackedScriptAndStaysMarkedUntilTheEnd) {
    FakeDevice device([](const Bytes& r) { return Answer(r, 1, 1); });
    Connect(device);
    const int threads = testing_support::ThreadCount();
    EXPECT_EQ(m_manager->RunScript(&m_events, "/p/demo.kdproj"), 0);
    EXPECT_TRUE(m_manager->IsRunning());
    ASSERT_TRUE(Eventually([&] { return CountOf(device, DEV_CMD_RUN_SCRIPT) == 1; }));
    Bytes expected = {2,   0x88, 0x77, 0x66, 0x55, 7, 0,   0,   0,   'd', 'e', 'm', 'o', '.',
                      'q', 'b',  8,    0,    0,    0, 'Q', 'B', '-', 'B', 'Y', 'T', 'E', 'S'};
    EXPECT_EQ(device.Requests().back(), expected);
    EXPECT_EQ(m_manager->GetScriptPath(), "/p/demo.kdproj");
    // The run worker is done once the answer came (its thread has ended); the mark stays until
    // the device's end.
    ASSERT_TRUE(Eventually([&] { return testing_support::ThreadCount() == threads; }));
    EXPECT_TRUE(m_manager->IsRunning());
    ASSERT_TRUE(device.SendEvent({6}));
    EXPECT_TRUE(Eventually([&] { return !m_manager->IsRunning(); }));
    EXPECT_EQ(m_events.Read([](auto& e) { return e.ends; }), 0); // the end shows only as state
}

TEST_F(ScriptMgrTest, RunEndsAtOnceWhenRefusedOrNotPacked) {
    FakeDevice device([](const Bytes& r) { return Answer(r, 0, 1); });
    Connect(device);
    m_manager->RunScript(&m_events, "/p/demo.kdproj");
    EXPECT_TRUE(Eventually([&] { return !m_manager->IsRunning(); }));
    EXPECT_EQ(CountOf(device, DEV_CMD_RUN_SCRIPT), 1u);

    {
        std::lock_guard<std::mutex> hold(g_packMutex);
        g_packedPath.clear();
        g_compileError = "'=' expected near 'x'";
    }
    m_manager->RunScript(&m_events, "/p/demo.kdproj");
    EXPECT_TRUE(Eventually([&] { return !m_manager->IsRunning(); }));
    EXPECT_EQ(CountOf(device, DEV_CMD_RUN_SCRIPT), 1u);
    EXPECT_EQ(m_events.Read([](auto& e) { return e.lines; }),
              (std::vector<ScriptLogLine>{{2, "main.lua", "'=' expected near 'x'"}}));
}

TEST_F(ScriptMgrTest, SecondRunWhileMarkedDoesNothing) {
    FakeDevice device([](const Bytes& r) { return Answer(r, 1, 1); });
    Connect(device);
    RecordingScriptEvents other;
    m_manager->RunScript(&m_events, "/p/first.kdproj");
    EXPECT_EQ(m_manager->RunScript(&other, "/p/second.kdproj"), 0);
    ASSERT_TRUE(Eventually([&] { return CountOf(device, DEV_CMD_RUN_SCRIPT) == 1; }));
    EXPECT_EQ(m_manager->GetScriptPath(), "/p/first.kdproj");
    EXPECT_EQ(g_packCalls.load(), 1);
    // The first run's listener still gets the lines.
    ASSERT_TRUE(device.SendEvent(LogMessage(0, "a.lua", "hi")));
    EXPECT_TRUE(m_events.WaitFor([](auto& e) { return e.lines.size() == 1; }));
    EXPECT_TRUE(other.Read([](auto& e) { return e.lines.empty(); }));
    ASSERT_TRUE(device.SendEvent({6}));
}

TEST_F(ScriptMgrTest, StopClearsTheMarkOnlyWhenAnsweredNonZero) {
    std::atomic<int> stopAnswer{0};
    FakeDevice device([&](const Bytes& r) { return Answer(r, 1, stopAnswer.load()); });
    Connect(device);
    m_manager->RunScript(&m_events, "/p/demo.kdproj");
    ASSERT_TRUE(Eventually([&] { return CountOf(device, DEV_CMD_RUN_SCRIPT) == 1; }));
    m_manager->Stop();
    EXPECT_TRUE(m_manager->IsRunning());
    stopAnswer = 1;
    ASSERT_EQ(m_manager->StartStop(), 0);
    EXPECT_TRUE(Eventually([&] { return !m_manager->IsRunning(); }));
}

TEST_F(ScriptMgrTest, LostDeviceClearsTheMarkAndIsReportedOnce) {
    FakeDevice device([](const Bytes& r) -> std::optional<Bytes> {
        if (r[0] == DEV_CMD_STOP_SCRIPT)
            return Bytes{0, 0, 0, 0};
        return Answer(r, 1, 1);
    });
    Connect(device);
    m_manager->RunScript(&m_events, "/p/demo.kdproj");
    ASSERT_TRUE(Eventually([&] { return CountOf(device, DEV_CMD_RUN_SCRIPT) == 1; }));
    m_manager->Stop();
    m_manager->Stop();
    EXPECT_FALSE(m_manager->IsRunning());
    EXPECT_FALSE(m_client->IsConnected());
    EXPECT_EQ(m_events.Read([](auto& e) { return e.lost; }), 1);
}

// The link is lost while a script runs: the device may go on running it out of sight. After a
// reconnect stop stays available, and once a stop is answered, whatever it says, nothing is
// taken as running.
TEST_F(ScriptMgrTest, AfterALostLinkStopStaysAvailableUntilAStopIsAnswered) {
    for (int stopAnswer : {0, 1}) {
        SCOPED_TRACE(stopAnswer);
        auto answer = [stopAnswer](const Bytes& r) { return Answer(r, 1, stopAnswer); };
        auto device = std::make_unique<FakeDevice>(answer);
        Connect(*device);
        int lost = m_events.Read([](auto& e) { return e.lost; });
        m_manager->RunScript(&m_events, "/p/demo.kdproj");
        ASSERT_TRUE(Eventually([&] { return CountOf(*device, DEV_CMD_RUN_SCRIPT) == 1; }));
        device.reset();
        ASSERT_TRUE(m_events.WaitFor([&](auto& e) { return e.lost == lost + 1; }, 20000));
        EXPECT_FALSE(m_manager->IsRunning());
        EXPECT_TRUE(m_manager->MayBeRunning());

        FakeDevice again(answer);
        Connect(again);
        EXPECT_TRUE(m_manager->MayBeRunning());
        EXPECT_FALSE(m_manager->IsRunning()); // a run may be tried: the device says if it is busy
        m_manager->Stop();
        EXPECT_FALSE(m_manager->MayBeRunning());
        EXPECT_EQ(CountOf(again, DEV_CMD_STOP_SCRIPT), 1u);
        m_client->Disconnect();
    }
}

// A run refused because another script runs marks the device as running, whether the device's
// line comes before its answer or after; a stop that then finds nothing to stop clears it. A
// line of this program's own running script that reads the same changes nothing.
TEST_F(ScriptMgrTest, ARunRefusedForAnotherScriptMarksTheDeviceRunning) {
    const std::string refusal = std::string("设备拒绝运行 demo.qb: ") + kScriptBusyReason;
    struct Case {
        const char* name;
        int runAnswer;
        bool lineBeforeAnswer;
        bool clearedByAZeroStop;
    };
    const Case cases[] = {
        {"refused, its line before the answer", 0, true, true},
        {"refused, its line after the answer", 0, false, true},
        {"own run printing the words", 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<FakeDevice*> self{nullptr};
        FakeDevice device([&](const Bytes& r) -> std::optional<Bytes> {
            if (r[0] == DEV_CMD_RUN_SCRIPT && c.lineBeforeAnswer)
                self.load()->SendEvent(LogMessage(0, "demo.qb", refusal), 3000);
            return Answer(r, c.runAnswer, 0);
        });
        self = &device;
        Connect(device);
        size_t lines = m_events.Read([](auto& e) { return e.lines.size(); });
        m_manager->RunScript(&m_events, "/p/demo.kdproj");
        ASSERT_TRUE(Eventually([&] { return CountOf(device, DEV_CMD_RUN_SCRIPT) == 1; }));
        if (!c.lineBeforeAnswer) {
            if (c.runAnswer == 0) {
                ASSERT_TRUE(Eventually([&] { return !m_manager->IsRunning(); }));
            }
            ASSERT_TRUE(device.SendEvent(LogMessage(0, "demo.qb", refusal)));
        }
        ASSERT_TRUE(m_events.WaitFor([&](auto& e) { return e.lines.size() == lines + 1; }));
        EXPECT_TRUE(m_manager->IsRunning());
        m_manager->Stop();
        EXPECT_EQ(m_manager->MayBeRunning(), !c.clearedByAZeroStop);
        m_manager->OnScriptEnd();
        m_client->Disconnect();
    }
}

// The user's disconnect during a run: whatever the device still runs is not shown as running.
TEST_F(ScriptMgrTest, ForgettingTheRunLeavesNothingMarked) {
    FakeDevice device([](const Bytes& r) { return Answer(r, 1, 1); });
    Connect(device);
    m_manager->RunScript(&m_events, "/p/demo.kdproj");
    ASSERT_TRUE(Eventually([&] { return CountOf(device, DEV_CMD_RUN_SCRIPT) == 1; }));
    m_client->Disconnect();
    m_manager->ForgetRun();
    EXPECT_FALSE(m_manager->MayBeRunning());
    EXPECT_EQ(m_events.Read([](auto& e) { return e.lost; }), 0);
}

TEST_F(ScriptMgrTest, EndWhileTheRunIsStillAnsweredIsAcknowledgedAtOnceAndAppliedAfter) {
    std::atomic<bool> acked{false};
    std::atomic<FakeDevice*> self{nullptr};
    FakeDevice device([&](const Bytes& r) -> std::optional<Bytes> {
        if (r[0] == DEV_CMD_RUN_SCRIPT) {
            // The run worker holds the run lock while it waits for this answer.
            acked = self.load()->SendEvent({6}, 3000).has_value();
            return IntReply(1);
        }
        return Answer(r, 1, 1);
    });
    self = &device;
    Connect(device);
    m_manager->RunScript(&m_events, "/p/demo.kdproj");
    ASSERT_TRUE(Eventually([&] { return CountOf(device, DEV_CMD_RUN_SCRIPT) == 1; }));
    EXPECT_TRUE(Eventually([&] { return !m_manager->IsRunning(); }));
    EXPECT_TRUE(acked.load());
}

TEST_F(ScriptMgrTest, DropOnTheRunWorkerDoesNotWaitForABusyUserInterface) {
    std::atomic<bool> uiBusy{true};
    std::atomic<FakeDevice*> self{nullptr};
    m_events.beforeLog = [&] {
        while (uiBusy.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    FakeDevice device([&](const Bytes& r) -> std::optional<Bytes> {
        if (r[0] == DEV_CMD_RUN_SCRIPT) {
            self.load()->SendEvent(LogMessage(0, "a.lua", "line"), 3000);
            return Bytes{1, 2, 3}; // too short: the run worker drops the link
        }
        return Answer(r, 1, 1);
    });
    self = &device;
    Connect(device);
    m_manager->RunScript(&m_events, "/p/demo.kdproj");
    EXPECT_TRUE(m_events.WaitFor([](auto& e) { return e.lost == 1; }));
    EXPECT_FALSE(m_manager->IsRunning());
    uiBusy = false;
    EXPECT_TRUE(m_events.WaitFor([](auto& e) { return e.lines.size() == 1; }));
}

TEST_F(ScriptMgrTest, PreviewStartsOneWorkerAtATime) {
    FakeDevice device([](const Bytes& r) { return Answer(r, 1, 1); });
    Connect(device);
    testing_support::WriteFileBytes(m_dir / "tmp.zip", "ZIP");
    g_previewPath = (m_dir / "tmp.zip").string();
    EXPECT_EQ(m_manager->PreviewUi(nullptr, "res.rc"), -1);
    EXPECT_EQ(m_manager->PreviewUi("", "res.rc"), -1);
    g_previewGate = false;
    EXPECT_EQ(m_manager->PreviewUi("a.ui", "res.rc"), 0);
    EXPECT_EQ(m_manager->PreviewUi("a.ui", "res.rc"), 1);
    g_previewGate = true;
    ASSERT_TRUE(Eventually([&] { return m_manager->IsPreviewIdle(); }));
    ASSERT_EQ(CountOf(device, DEV_CMD_PREVIEW_UI), 1u);
    EXPECT_EQ(device.Requests().back(),
              (Bytes{4, 0x88, 0x77, 0x66, 0x55, 2, 0, 0, 0, 'u', 'i', 3, 0, 0, 0, 'Z', 'I', 'P'}));

    g_previewPath.clear(); // no archive: nothing is sent
    EXPECT_EQ(m_manager->PreviewUi("a.ui", ""), 0);
    ASSERT_TRUE(Eventually([&] { return m_manager->IsPreviewIdle(); }));
    EXPECT_EQ(CountOf(device, DEV_CMD_PREVIEW_UI), 1u);
    EXPECT_FALSE(m_manager->IsRunning());
}

// A test's own packer stands in until it gives back the one handed in.
TEST_F(ScriptMgrTest, PackersSetByATestGiveWayToTheHandedInOnes) {
    FakeDevice device([](const Bytes& r) { return Answer(r, 0, 1); }); // runs end at once
    Connect(device);
    m_manager->SetPackFunctions(
        [](ILog*, std::mutex*, const char*, int, std::string*) { return 0; }, nullptr);
    m_manager->RunScript(&m_events, "/p/demo.kdproj");
    EXPECT_TRUE(Eventually([&] { return !m_manager->IsRunning(); }));
    EXPECT_EQ(g_packCalls.load(), 0);
    m_manager->SetPackFunctions(nullptr, nullptr);
    m_manager->RunScript(&m_events, "/p/demo.kdproj");
    ASSERT_TRUE(Eventually([&] { return CountOf(device, DEV_CMD_RUN_SCRIPT) == 1; }));
    EXPECT_EQ(g_packCalls.load(), 1);
    EXPECT_TRUE(Eventually([&] { return !m_manager->IsRunning(); }));
}

// A manager handed no packer says so for a run and sends the device nothing, for a run or a
// preview.
TEST_F(ScriptMgrTest, WithoutAPackerNothingIsSent) {
    FakeDevice device([](const Bytes& r) { return Answer(r, 1, 1); });
    DevClient client;
    ScriptMgr bare(client);
    client.SetListener(&bare);
    ASSERT_EQ(client.Connect("127.0.0.1", device.CommandPort(), device.EventPort()), 1);
    std::mutex linesLock;
    std::vector<std::string> lines;
    SetOutputSink({[&](const OutputRecord& record) {
                       std::lock_guard<std::mutex> hold(linesLock);
                       lines.push_back(record.text);
                   },
                   [] {}});
    bare.RunScript(&m_events, "/p/demo.kdproj");
    EXPECT_TRUE(Eventually([&] { return !bare.IsRunning(); }));
    EXPECT_EQ(bare.PreviewUi("a.ui", "res.rc"), 0);
    EXPECT_TRUE(Eventually([&] { return bare.IsPreviewIdle(); }));
    SetOutputSink({});
    EXPECT_EQ(lines, std::vector<std::string>{kNoPacker});
    EXPECT_EQ(CountOf(device, DEV_CMD_RUN_SCRIPT) + CountOf(device, DEV_CMD_PREVIEW_UI), 0u);
    EXPECT_EQ(g_packCalls.load(), 0);
    client.Disconnect();
    client.DrainEvents();
}

} // namespace
