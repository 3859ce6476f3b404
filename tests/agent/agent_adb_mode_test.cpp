// The agent program as an adb device on one machine: reachable only through adb's transport,
// and kept in adb's list when adb's server comes and goes. These run only inside a network
// namespace of their own (scripts/in-private-net); anywhere else they skip themselves, so no
// adb server outside is ever touched.

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/wait.h>

#include "device/core/dev_client.h"
#include "services/run_command.h"
#include "tests/agent/adb_test_host.h"
#include "tests/support/test_support.h"

namespace {

#ifdef QUOBIN_AGENT_PROGRAM

class AgentAdbMode : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing_support::InPrivateNetwork())
            GTEST_SKIP() << "runs only in a network namespace of its own (scripts/in-private-net)";
    }
    void TearDown() override {
        if (m_pid > 0)
            testing_support::EndProcess(m_pid, SIGKILL);
    }
    // Starts the agent in adb-device mode with the extra arguments; its adb port.
    int Start(std::vector<std::string> extra) {
        std::vector<std::string> args = {QUOBIN_AGENT_PROGRAM, "--adb-device", "--quiet",
                                         "--port-file", (m_dir / "port").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        m_pid = testing_support::SpawnProgram(args, m_dir / "errors");
        EXPECT_NE(m_pid, 0);
        int port = 0;
        testing_support::WaitFor([&] { return bool(std::ifstream(m_dir / "port") >> port); },
                                 10000);
        return port;
    }
    // The ports with a listening TCP socket in this network namespace.
    static std::set<int> ListeningPorts() {
        std::istringstream lines(testing_support::CommandOutput("ss -ltnH"));
        std::set<int> ports;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string state, receive, send, local;
            words >> state >> receive >> send >> local;
            ports.insert(std::atoi(local.substr(local.rfind(':') + 1).c_str()));
        }
        return ports;
    }

    testing_support::TempDir m_dir;
    pid_t m_pid = 0;
};

TEST_F(AgentAdbMode, OnlyAdbsTransportListensOnTcpAndItsPortIsSaidWhenQuiet) {
    int port = Start({"--no-register"});
    ASSERT_NE(port, 0);
    TestAdbHost host;
    ASSERT_TRUE(host.ConnectTcp(port));
    AdbMessage reply;
    ASSERT_TRUE(host.Handshake(1 << 20, &reply));
    std::string output;
    ASSERT_TRUE(
        host.ReadService("shell:am start -n vud.uz.evivev/.activity.SplashActivity", &output));
    // The command channel answers through the transport.
    DevClient client;
    int cmdForward = host.Forward(DEV_CMD_PORT), eventForward = host.Forward(DEV_EVENT_PORT);
    EXPECT_EQ(client.Connect("127.0.0.1", cmdForward, eventForward), 1);
    // adb's transport, and the forwards this test holds as adb's server would.
    EXPECT_EQ(ListeningPorts(), (std::set<int>{port, cmdForward, eventForward}));
    client.Disconnect();
    EXPECT_NE(testing_support::ReadFileBytes(m_dir / "errors")
                  .find("quobin-agent: adb device 127.0.0.1:" + std::to_string(port)),
              std::string::npos);
    int status = testing_support::EndProcess(m_pid, SIGTERM);
    m_pid = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

#ifdef QUOBIN_ADB_PROGRAM
TEST_F(AgentAdbMode, ListedAgainWhenAdbsServerIsKilled) {
    auto adb = [](std::vector<std::string> args) {
        CommandOptions options;
        options.timeLimitMs = 20000;
        return RunCommand(QUOBIN_ADB_PROGRAM, std::move(args), options).output;
    };
    int port = Start({"--adb", QUOBIN_ADB_PROGRAM});
    ASSERT_NE(port, 0);
    std::string listed = "127.0.0.1:" + std::to_string(port) + "\tdevice";
    auto isListed = [&] { return adb({"devices"}).find(listed) != std::string::npos; };
    ASSERT_TRUE(testing_support::WaitFor(isListed, 30000)) << adb({"devices"});
    adb({"kill-server"});
    // "adb devices" starts a new server, which knows nothing of the stand-in at first.
    EXPECT_TRUE(testing_support::WaitFor(isListed, 10000)) << adb({"devices"});
    testing_support::EndProcess(m_pid, SIGTERM);
    m_pid = 0;
    adb({"kill-server"});
}
#endif

#endif

} // namespace
