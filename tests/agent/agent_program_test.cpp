// The quobin-agent program: flags, the port file, the message log.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <signal.h>
#include <sys/wait.h>
#include <thread>

#include "device/core/dev_client.h"
#include "tests/device/core/dev_listener.h"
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
#endif

} // namespace
