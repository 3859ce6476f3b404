// The quobin-agent program: flags, the port file, the message log.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sys/wait.h>
#include <thread>

#include "device/core/dev_client.h"
#include "tests/agent/qb_builder.h"
#include "tests/device/core/dev_listener.h"
#include "tests/device/core/script_events.h"
#include "tests/support/test_support.h"

namespace {

#ifdef QUOBIN_AGENT_PROGRAM
TEST(AgentProgram, ServesOnTheGivenAddressAndLogsWhatItReceives) {
    testing_support::TempDir dir;
    testing_support::WriteFileBytes(dir / "screen.png", "PNGDATA");
    std::string program = QUOBIN_AGENT_PROGRAM;
    std::vector<std::string> args = {program,
                                     "--host",
                                     "127.0.0.1",
                                     "--cmd-port",
                                     "0",
                                     "--event-port",
                                     "0",
                                     "--quiet",
                                     "--port-file",
                                     (dir / "ports").string(),
                                     "--log",
                                     (dir / "agent.log").string(),
                                     "--screenshot",
                                     (dir / "screen.png").string(),
                                     "--check-answer",
                                     "7"};
    pid_t pid = testing_support::SpawnProgram(args);
    ASSERT_NE(pid, 0);
    int cmdPort = 0, eventPort = 0;
    ASSERT_TRUE(testing_support::WaitForAgentPorts(dir / "ports", &cmdPort, &eventPort, 500));

    RecordingListener listener;
    DevClient ownedClient;
    DevClient* client = &ownedClient;
    client->SetListener(&listener);
    EXPECT_EQ(client->Connect("127.0.0.1", cmdPort, eventPort), 1);
    EXPECT_EQ(client->CheckConnection(), 7);
    EXPECT_EQ(client->CaptureScreen((dir / "snap.png").c_str()), 1);
    EXPECT_EQ(testing_support::ReadFileBytes(dir / "snap.png"), "PNGDATA");
    client->Disconnect();
    client->SetListener(nullptr);

    int status = testing_support::EndProcess(pid, SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string log = testing_support::ReadFileBytes(dir / "agent.log");
    EXPECT_NE(log.find("command 0, 1 bytes"), std::string::npos) << log;
    EXPECT_NE(log.find("command 1, 1 bytes"), std::string::npos) << log;
}
// SIGTERM ends the agent at once, with a script whose process would not end by itself (its
// finaliser loops where no stop request reaches it).
TEST(AgentProgram, QuitSignalEndsTheAgentAndTheScriptsProcess) {
    testing_support::TempDir dir;
    pid_t pid =
        testing_support::SpawnProgram({QUOBIN_AGENT_PROGRAM, "--cmd-port", "0", "--event-port", "0",
                                       "--quiet", "--port-file", (dir / "ports").string()});
    ASSERT_NE(pid, 0);
    int cmdPort = 0, eventPort = 0;
    ASSERT_TRUE(testing_support::WaitForAgentPorts(dir / "ports", &cmdPort, &eventPort, 500));
    testing_support::WriteFileBytes(
        dir / "demo.qb",
        BuildQb({{"entry.json", EntryJson("main.lua")},
                 {"脚本/main.lua", "setmetatable({}, {__gc = function() while true do end end})\n"
                                   "print('started')"}}));
    RecordingListener listener;
    DevClient client;
    client.SetListener(&listener);
    ASSERT_EQ(client.Connect("127.0.0.1", cmdPort, eventPort), 1);
    ASSERT_EQ(client.SendFile(DEV_CMD_RUN_SCRIPT, "demo.qb", (dir / "demo.qb").c_str()), 1);
    ASSERT_TRUE(listener.WaitFor([](auto& l) { return !l.lines.empty(); }));
    client.Disconnect();
    client.SetListener(nullptr);
    // The script's process, a child of the agent's.
    pid_t script = 0;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream children(task.path() / "children");
        if (children >> script)
            break;
    }
    ASSERT_NE(script, 0);

    int status = testing_support::EndProcess(pid, SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(Eventually([&] { return kill(script, 0) != 0; }, 2000));
}
#endif

} // namespace
