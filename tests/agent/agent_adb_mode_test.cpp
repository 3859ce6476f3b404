// The agent program as an adb device on one machine: reachable only through adb's transport,
// and kept in adb's list when adb's server comes and goes. These run only inside a network
// namespace of their own (scripts/in-private-net); anywhere else they skip themselves, so no
// adb server outside is ever touched.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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
        // The user of these tests: its adb key is the one the tests' own host signs with, and
        // the agent and adb's server (private to the namespace) find it in this home.
        std::filesystem::path keys = m_dir / "home" / ".android";
        std::filesystem::create_directories(keys);
        ASSERT_TRUE(WriteAdbKeyFiles(SharedTestAdbKey().get(), keys.string()));
        if (const char* home = std::getenv("HOME"))
            m_home = home;
        setenv("HOME", (m_dir / "home").c_str(), 1);
        unsetenv("ADB_VENDOR_KEYS");
    }
    void TearDown() override {
        if (m_pid > 0)
            testing_support::EndProcess(m_pid, SIGKILL);
        if (!m_home.empty())
            setenv("HOME", m_home.c_str(), 1);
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
    std::string m_home;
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

// adb with the given environment changes (HOME, the server's port), its output.
std::string Adb(std::vector<std::string> args, std::vector<std::string> changes = {}) {
    Environment environment = CurrentEnvironment();
    for (const std::string& change : changes) {
        size_t equals = change.find('=');
        SetEnvironmentValue(&environment, change.substr(0, equals), change.substr(equals + 1));
    }
    CommandOptions options;
    options.timeLimitMs = 20000;
    options.environment = &environment;
    return RunCommand(QUOBIN_ADB_PROGRAM, std::move(args), options).output;
}

// A second adb server, of another user (another home, so another key) on another port: the
// stand-in shows it as unauthorized and serves it nothing, and logs the refused key; the owner's
// adb goes on working.
TEST_F(AgentAdbMode, AnotherUsersAdbIsRefusedTheOwnersWorks) {
    int port = Start({"--adb", QUOBIN_ADB_PROGRAM, "--log", (m_dir / "agent.log").string()});
    ASSERT_NE(port, 0);
    std::string serial = "127.0.0.1:" + std::to_string(port);
    ASSERT_TRUE(testing_support::WaitFor(
        [&] { return Adb({"devices"}).find(serial + "\tdevice") != std::string::npos; }, 30000))
        << Adb({"devices"});
    std::filesystem::create_directories(m_dir / "other");
    std::vector<std::string> other = {"HOME=" + (m_dir / "other").string(),
                                      "ANDROID_ADB_SERVER_PORT=5038"};
    Adb({"connect", serial}, other);
    EXPECT_TRUE(testing_support::WaitFor(
        [&] {
            return Adb({"devices"}, other).find(serial + "\tunauthorized") != std::string::npos;
        },
        10000))
        << Adb({"devices"}, other);
    EXPECT_EQ(
        Adb({"-s", serial, "shell", "getprop", "ro.product.board"}, other).find("quobin-standin"),
        std::string::npos);
    EXPECT_EQ(Adb({"-s", serial, "shell", "getprop", "ro.product.board"}), "quobin-standin\r\n");
    EXPECT_NE(testing_support::ReadFileBytes(m_dir / "agent.log").find("adb: refused the key of"),
              std::string::npos)
        << testing_support::ReadFileBytes(m_dir / "agent.log");
    Adb({"kill-server"}, other);
    testing_support::EndProcess(m_pid, SIGTERM);
    m_pid = 0;
    Adb({"kill-server"});
}

// Raw connections that never authenticate, held open and opened again as they are dropped, do
// not keep the owner's adb from listing the stand-in.
TEST_F(AgentAdbMode, ListedWithinTenSecondsUnderThirtyTwoIdleConnections) {
    int port = Start({"--no-register"});
    ASSERT_NE(port, 0);
    auto open = [port] {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        return fd;
    };
    std::vector<int> held;
    for (int i = 0; i < 32; ++i)
        held.push_back(open());
    std::atomic<bool> quit{false};
    std::atomic<int> reopened{0};
    std::thread idle([&] {
        while (!quit.load()) {
            for (int& fd : held) {
                char byte;
                if (recv(fd, &byte, 1, MSG_DONTWAIT) == 0) { // dropped: open another
                    close(fd);
                    fd = open();
                    ++reopened;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::string serial = "127.0.0.1:" + std::to_string(port);
    auto start = std::chrono::steady_clock::now();
    Adb({"connect", serial});
    bool listed = testing_support::WaitFor(
        [&] { return Adb({"devices"}).find(serial + "\tdevice") != std::string::npos; }, 10000);
    auto took = std::chrono::steady_clock::now() - start;
    quit.store(true);
    idle.join();
    for (int fd : held)
        close(fd);
    EXPECT_TRUE(listed) << Adb({"devices"});
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_GT(reopened.load(), 0); // the idle ones were being dropped
    testing_support::EndProcess(m_pid, SIGTERM);
    m_pid = 0;
    Adb({"kill-server"});
}
#endif

#endif

} // namespace
