// The IDE's side of the device link against the stand-in agent on loopback.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "agent/core/agent.h"
#include "base/gbk.h"
#include "device/core/dev_client.h"
#include "device/core/script_mgr.h"
#include "project/core/packer.h"
#include "protocol/frame.h"
#include "tests/agent/agent_run_fixture.h"
#include "tests/agent/qb_builder.h"
#include "tests/device/core/dev_listener.h"
#include "tests/device/core/script_events.h"
#include "tests/support/test_support.h"

namespace {

// The real packer, writing into the test's own debug folder.
// g_storeCompiled 1 packs compiled chunks as the publish worker does, to run them the same way.
std::string g_dbgFolder;
std::atomic<int> g_storeCompiled{0};

int PackIntoTestFolder(ILog* log, std::mutex* packLock, const char* projectFile, int,
                       std::string* outPath) {
    std::lock_guard<std::mutex> hold(*packLock);
    return PackProjectIn(g_dbgFolder, log, projectFile, g_storeCompiled.load(), outPath) == 0;
}

class AgentLinkTest : public agent_test::AgentRunTest {
protected:
    void SetUp() override {
        AgentOptions options;
        options.screenshotPath = (m_dir / "screen.png").string();
        StartAgent(options);
    }
    // Packs projects with the real packer into the test's debug folder from now on.
    void UseRealPacker() {
        std::filesystem::create_directories(m_dir / "dbg");
        g_dbgFolder = (m_dir / "dbg").string();
        m_manager->SetPackFunctions(PackIntoTestFolder, nullptr);
    }
};

TEST_F(AgentLinkTest, RunDeliversTheArchiveAndBringsOutputErrorsAndTheEndBack) {
    Connect();
    std::string qb = Run({{"entry.json", EntryJson("main.lua")},
                          {"脚本/util.lua", "return { name = '工具' }"},
                          {"脚本/main.lua", "print('hello', 1)\n"
                                            "print(require('util').name)\n"
                                            "\n"
                                            "error('boom')\n"}});
    ASSERT_TRUE(WaitForExit());
    std::string name;
    std::vector<uint8_t> received = m_agent->LastArchive(&name);
    EXPECT_EQ(name, "demo.qb");
    EXPECT_EQ(std::string(received.begin(), received.end()), qb);
    const std::string entry = "脚本/main.lua";
    EXPECT_EQ(m_events.Read([](auto& e) { return e.lines; }),
              (std::vector<ScriptLogLine>{{0, entry, "hello\t1"},
                                          {0, entry, "工具"},
                                          {4, entry, "boom"},
                                          {0, entry, "exit_script"}}));
    EXPECT_TRUE(Eventually([&] { return !m_manager->IsRunning(); }));
    // Every device message got the twelve-byte acknowledgement.
    ASSERT_TRUE(m_agent->WaitEventsAcknowledged(5000));
    size_t acks = 0;
    for (const AgentRecord& r : m_agent->Records()) {
        if (r.kind == AgentRecord::kAck) {
            ++acks;
            EXPECT_EQ(r.bytes, std::vector<uint8_t>(12, 0));
        }
    }
    EXPECT_EQ(acks, 5u); // four lines and the end
}

TEST_F(AgentLinkTest, PackedProjectRunsOnTheAgent) {
    std::filesystem::path project = m_dir / "proj";
    testing_support::WriteFileBytes(
        project / "demo.kdproj",
        Utf8ToGbk("<kdproj projname=\"demo\"><lua entry=\"main.lua\"><file name=\"lib.lua\"/>"
                  "</lua><rc entry=\"\"/><ui entry=\"\"/></kdproj>"));
    testing_support::WriteFileBytes(project / "脚本" / "lib.lua",
                                    Utf8ToGbk("return { greet = '你好' }\n"));
    testing_support::WriteFileBytes(project / "脚本" / "main.lua",
                                    Utf8ToGbk("print(require('lib').greet)\n"));
    UseRealPacker();
    Connect();
    for (int compiled : {0, 1}) {
        SCOPED_TRACE(compiled ? "compiled chunks" : "sources");
        g_storeCompiled = compiled;
        ClearLines();
        m_manager->RunScript(&m_events, (project / "demo.kdproj").c_str());
        ASSERT_TRUE(WaitForExit());
        EXPECT_EQ(m_events.Read([](auto& e) { return e.lines; }),
                  (std::vector<ScriptLogLine>{{0, "脚本/main.lua", "你好"},
                                              {0, "脚本/main.lua", "exit_script"}}));
        std::string name;
        std::vector<uint8_t> archive = m_agent->LastArchive(&name);
        EXPECT_EQ(name, "demo.qb");
        EXPECT_EQ(std::string(archive.begin(), archive.end()),
                  testing_support::ReadFileBytes(m_dir / "dbg" / "demo.qb"));
    }
    g_storeCompiled = 0;
}

TEST_F(AgentLinkTest, CompileErrorOfThePackReachesTheListenerAndNothingIsSent) {
    std::filesystem::path project = m_dir / "proj";
    testing_support::WriteFileBytes(
        project / "bad.kdproj",
        Utf8ToGbk("<kdproj projname=\"bad\"><lua entry=\"main.lua\"/><rc entry=\"\"/>"
                  "<ui entry=\"\"/></kdproj>"));
    testing_support::WriteFileBytes(project / "脚本" / "main.lua", "print(1)\nx = = 2\n");
    UseRealPacker();
    Connect();
    testing::internal::CaptureStderr();
    m_manager->RunScript(&m_events, (project / "bad.kdproj").c_str());
    EXPECT_TRUE(Eventually([&] { return !m_manager->IsRunning(); }));
    testing::internal::GetCapturedStderr();
    auto lines = m_events.Read([](auto& e) { return e.lines; });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].line, 2);
    EXPECT_EQ(lines[0].file, "main.lua");
    EXPECT_EQ(m_agent->CommandCount(), 1u); // the check only
}

TEST_F(AgentLinkTest, CompiledDeviceChunksRunAndReportTheirErrors) {
    Connect();
    Run({{"entry.json", EntryJson("main.lua")},
         {"脚本/main.lua",
          DeviceChunk("print('from chunk')\nlocal x = nil\nreturn x.y", "@脚本/main.lua")}});
    ASSERT_TRUE(WaitForExit());
    auto lines = m_events.Read([](auto& e) { return e.lines; });
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "from chunk");
    EXPECT_EQ(lines[1].line, 3);
    EXPECT_EQ(lines[1].file, "脚本/main.lua");
    EXPECT_NE(lines[1].text.find("nil value"), std::string::npos);
}

TEST_F(AgentLinkTest, SyntaxErrorComesBackWithItsLine) {
    Connect();
    Run({{"entry.json", EntryJson("main.lua")}, {"脚本/main.lua", "print(1)\nlocal = 2\n"}});
    ASSERT_TRUE(WaitForExit());
    auto lines = m_events.Read([](auto& e) { return e.lines; });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].line, 2);
    EXPECT_EQ(lines[0].file, "脚本/main.lua");
}

TEST_F(AgentLinkTest, StopEndsASleepingOrBusyScript) {
    Connect();
    for (const char* body : {"while true do sleep(10) end", "while true do end"}) {
        SCOPED_TRACE(body);
        ClearLines();
        Run({{"entry.json", EntryJson("main.lua")}, {"脚本/main.lua", body}});
        ASSERT_TRUE(Eventually([&] { return m_agent->ScriptRunning(); }));
        ASSERT_EQ(m_manager->StartStop(), 0);
        EXPECT_TRUE(Eventually([&] { return !m_manager->IsRunning(); }));
        // The stop is answered once the process is gone; its last messages follow.
        EXPECT_TRUE(Eventually([&] { return !m_agent->ScriptRunning(); }));
        ASSERT_TRUE(WaitForExit());
        EXPECT_EQ(m_events.Read([](auto& e) { return e.lines.size(); }), 1u); // exit_script only
    }
}

TEST_F(AgentLinkTest, LostDeviceIsReportedOnce) {
    Connect();
    Run({{"entry.json", EntryJson("main.lua")}, {"脚本/main.lua", "while true do sleep(5) end"}});
    ASSERT_TRUE(Eventually([&] { return m_agent->ScriptRunning(); }));
    AgentBehaviour shortStop;
    shortStop.shortReply = true;
    shortStop.onlyCommand = DEV_CMD_STOP_SCRIPT;
    m_agent->SetBehaviour(shortStop);
    m_manager->Stop();
    m_manager->Stop();
    EXPECT_EQ(m_client->CaptureScreen((m_dir / "x.png").c_str()), 0);
    EXPECT_FALSE(m_manager->IsRunning());
    EXPECT_FALSE(m_client->IsConnected());
    EXPECT_EQ(m_events.Read([](auto& e) { return e.lost; }), 1);
}

TEST_F(AgentLinkTest, FloodOfLinesArrivesCompleteAndInOrder) {
    Connect();
    constexpr int kLines = 100000;
    Run({{"entry.json", EntryJson("main.lua")},
         {"脚本/main.lua", "for i = 1, 100000 do print(i) end"}});
    ASSERT_TRUE(WaitForExit(120000));
    auto lines = m_events.Read([](auto& e) { return e.lines; });
    ASSERT_EQ(lines.size(), size_t(kLines) + 1);
    for (int i = 0; i < kLines; ++i)
        ASSERT_EQ(lines[size_t(i)].text, std::to_string(i + 1)) << "at " << i;
}

TEST_F(AgentLinkTest, DisconnectDuringAFloodReturnsPromptly) {
    Connect();
    std::atomic<bool> slow{true}; // a user interface that takes its time over each line
    m_events.beforeLog = [&] {
        if (slow.load()) // not a wait: a listener that takes its time over each line
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    };
    Run({{"entry.json", EntryJson("main.lua")},
         {"脚本/main.lua", "for i = 1, 1000000 do print(i) end"}});
    ASSERT_TRUE(m_events.WaitFor([](auto& e) { return e.lines.size() >= 500; }));
    auto start = std::chrono::steady_clock::now();
    m_client->Disconnect();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(m_client->IsConnected());
    EXPECT_EQ(m_events.Read([](auto& e) { return e.lost; }), 0);
    // A disconnect leaves the run marked; stopping after a reconnect clears it.
    EXPECT_TRUE(m_manager->IsRunning());
    slow = false;
    Connect();
    m_manager->Stop();
    EXPECT_FALSE(m_manager->IsRunning());
    m_client->Disconnect();
    m_client->DrainEvents();
}

TEST_F(AgentLinkTest, ScreenshotAndDictionaryCommands) {
    std::string png("\x89PNG\r\n\x1a\n-image-", 15);
    testing_support::WriteFileBytes(m_dir / "screen.png", png);
    testing_support::WriteFileBytes(m_dir / "dict.txt", "dict");
    Connect();
    EXPECT_EQ(m_client->CaptureScreen((m_dir / "snap.png").c_str()), 1);
    EXPECT_EQ(testing_support::ReadFileBytes(m_dir / "snap.png"), png);
    // The dictionary test recognises the screen: a screen that is no picture and a dictionary
    // that is none find nothing, and nothing is made up.
    char* text = m_client->TestOcr(0, 0, 10, 10, "FFFFFF", (m_dir / "dict.txt").c_str(), 0.9);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    free(text);
    int x = 0, y = 0;
    EXPECT_EQ(m_client->TestFindStr(0, 0, 10, 10, "字", "FFFFFF", (m_dir / "dict.txt").c_str(), 0.9,
                                    &x, &y),
              -1);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
}

TEST_F(AgentLinkTest, OddAnswers) {
    Connect();
    AgentBehaviour odd;
    odd.malformedReply = true;
    m_agent->SetBehaviour(odd);
    EXPECT_EQ(m_client->StopScript(), 0);
    EXPECT_TRUE(m_client->IsConnected());

    odd = AgentBehaviour();
    odd.delayMs = 300;
    m_agent->SetBehaviour(odd);
    EXPECT_EQ(m_client->CheckConnection(), 1);

    odd.delayMs = 0;
    odd.checkAnswer = 0;
    m_agent->SetBehaviour(odd);
    EXPECT_EQ(m_client->Connect("127.0.0.1", m_agent->CommandPort(), m_agent->EventPort()), 0);
}

TEST_F(AgentLinkTest, SilentAgentCanBeLeftAtOnce) {
    Connect();
    AgentBehaviour silent;
    silent.silent = true;
    m_agent->SetBehaviour(silent);
    std::thread requester([&] { m_client->StopScript(); });
    ASSERT_TRUE(Eventually([&] { return m_agent->CommandCount() == 2; }));
    m_client->Disconnect();
    requester.join();
    EXPECT_EQ(m_events.Read([](auto& e) { return e.lost; }), 0);
    // A new connection works although the agent never answered the old request.
    m_agent->SetBehaviour(AgentBehaviour());
    Connect();
    EXPECT_EQ(m_client->CheckConnection(), 1);
}

TEST_F(AgentLinkTest, AgentRecordsEveryCommand) {
    Connect();
    m_client->StopScript();
    auto records = m_agent->Records();
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[0].bytes, std::vector<uint8_t>{0});
    EXPECT_EQ(records[1].bytes, std::vector<uint8_t>{3});
}

} // namespace

// A runtime error in a module of a packed project names the module's entry and line, the same
// for source text and for compiled chunks; the module is UTF-8, the entry script GBK.
TEST_F(AgentLinkTest, RuntimeErrorOfAPackedProjectNamesTheScriptAndLine) {
    std::filesystem::path project = m_dir / "proj";
    testing_support::WriteFileBytes(
        project / "demo.kdproj",
        Utf8ToGbk("<kdproj projname=\"demo\"><lua entry=\"main.lua\"><file name=\"子\\工具.lua\"/>"
                  "</lua><rc entry=\"\"/><ui entry=\"\"/></kdproj>"));
    testing_support::WriteFileBytes(project / "脚本" / "子" / "工具.lua",
                                    "local M = {}\nfunction M.go(t)\n  print('进入')\n"
                                    "  return t['字段'].x\nend\nreturn M\n");
    testing_support::WriteFileBytes(project / "脚本" / "main.lua",
                                    Utf8ToGbk("-- 入口\nrequire('子.工具').go({})\n"));
    UseRealPacker();
    Connect();
    for (int compiled : {1, 0}) {
        SCOPED_TRACE(compiled ? "compiled chunks" : "sources");
        g_storeCompiled = compiled;
        ClearLines();
        m_manager->RunScript(&m_events, (project / "demo.kdproj").c_str());
        ASSERT_TRUE(WaitForExit());
        auto lines = m_events.Read([](auto& e) { return e.lines; });
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0].text, "进入");
        EXPECT_EQ(lines[1].line, 4);
        EXPECT_EQ(lines[1].file, "脚本/子/工具.lua");
        EXPECT_NE(lines[1].text.find("字段"), std::string::npos) << lines[1].text;
    }
    g_storeCompiled = 0;
}
