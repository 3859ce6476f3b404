#pragma once

// The IDE's side of the device link (client and script manager) against a stand-in agent started
// in this process on loopback, with scripts handed over as ready-made archives.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "agent/core/agent.h"
#include "device/core/dev_client.h"
#include "device/core/script_mgr.h"
#include "tests/agent/qb_builder.h"
#include "tests/device/core/script_events.h"
#include "tests/support/test_support.h"

namespace agent_test {

class AgentRunTest : public ::testing::Test {
protected:
    // Starts the agent (on free ports) and gives the manager the archive packer below.
    void StartAgent(AgentOptions options) {
        options.cmdPort = 0;
        options.eventPort = 0;
        m_agent = std::make_unique<Agent>(options);
        std::string error;
        ASSERT_TRUE(m_agent->Start(&error)) << error;
        m_manager->SetPackFunctions(PackFromFile, nullptr);
        m_client->SetListener(m_manager);
        m_manager->OnScriptEnd(); // a failed test before must not leave a run marked
    }
    void TearDown() override {
        m_client->Disconnect();
        m_client->DrainEvents();
        m_client->SetListener(m_manager);
        m_agent.reset();
        EXPECT_TRUE(Eventually([&] { return !m_manager->IsRunning(); }));
    }
    void Connect() {
        ASSERT_EQ(m_client->Connect("127.0.0.1", m_agent->CommandPort(), m_agent->EventPort()), 1);
    }
    // Packs the entries as demo.qb and runs it; returns the archive's bytes.
    std::string Run(const std::vector<std::pair<std::string, std::string>>& entries) {
        std::string qb = BuildQb(entries);
        testing_support::WriteFileBytes(m_dir / "demo.qb", qb);
        {
            std::lock_guard<std::mutex> hold(PackedLock());
            PackedPath() = (m_dir / "demo.qb").string();
        }
        m_manager->RunScript(&m_events, (m_dir / "demo.kdproj").c_str());
        return qb;
    }
    // Runs the entries as Run does until the script's end; the lines it logged before it.
    std::vector<ScriptLogLine>
    RunToEnd(const std::vector<std::pair<std::string, std::string>>& entries) {
        ClearLines();
        Run(entries);
        bool ended = WaitForExitLine();
        EXPECT_TRUE(ended && Eventually([&] { return !m_manager->IsRunning(); }));
        auto lines = m_events.Read([](auto& e) { return e.lines; });
        if (ended)
            lines.pop_back();
        return lines;
    }
    // The script's last line ("exit_script") came.
    bool WaitForExitLine(int ms = 20000) {
        return m_events.WaitFor(
            [](auto& e) { return !e.lines.empty() && e.lines.back().text == "exit_script"; }, ms);
    }
    // The script's last line came and its end cleared the mark.
    bool WaitForExit(int ms = 20000) {
        return WaitForExitLine(ms) && Eventually([&] { return !m_manager->IsRunning(); }, ms);
    }
    // Forgets the lines logged so far.
    void ClearLines() {
        m_events.Read([](auto& e) {
            e.lines.clear();
            return 0;
        });
    }

    testing_support::TempDir m_dir;
    std::unique_ptr<Agent> m_agent;
    DevClient m_ownedClient;
    ScriptMgr m_ownedManager{m_ownedClient};
    DevClient* m_client = &m_ownedClient;
    ScriptMgr* m_manager = &m_ownedManager;
    RecordingScriptEvents m_events;

private:
    static std::mutex& PackedLock() {
        static std::mutex lock;
        return lock;
    }
    static std::string& PackedPath() {
        static std::string path;
        return path;
    }
    // The packer the manager calls: hands over the archive Run wrote.
    static int PackFromFile(ILog*, std::mutex*, const char*, int, std::string* outPath) {
        std::lock_guard<std::mutex> hold(PackedLock());
        *outPath = PackedPath();
        return !PackedPath().empty();
    }
};

} // namespace agent_test
