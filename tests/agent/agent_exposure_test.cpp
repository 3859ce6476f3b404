// The agent warns when its ports can be reached from other machines: whoever reaches them can run
// scripts on this one.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "agent/core/bound_port.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace {

TEST(AgentExposure, OnlyLoopbackAddressesGoWithoutAWarning) {
    struct Case {
        const char* host;
        bool loopback;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1", true},
        {"127.1.2.3", true},
        {"::1", true},
        {"[::1]", true},
        {"localhost", true},
        {"lo", true},
        {"::ffff:127.0.0.1", true},
        {"*", false},
        {"0.0.0.0", false},
        {"192.0.2.7", false},
        {"::", false},
        {"[::]", false},
        {"eth0", false},
        {"128.0.0.1", false},
        {"::ffff:192.0.2.7", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsLoopbackHost(c.host), c.loopback) << c.host;
        std::string warning = ExposureWarning(c.host);
        EXPECT_EQ(warning.empty(), c.loopback) << c.host;
        if (!c.loopback) {
            EXPECT_NE(warning.find("anyone who can reach these ports can run scripts on this "
                                   "machine"),
                      std::string::npos)
                << c.host;
        }
    }
}

#ifdef QUOBIN_AGENT_PROGRAM
// The program says so on its error output; run in a network namespace of its own, so that "*"
// reaches no real interface.
TEST(AgentExposure, ProgramBoundToEveryInterfaceWarns) {
    if (system("unshare -rn true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no network namespaces here";
    testing_support::TempDir dir;
    struct Case {
        const char* host;
        bool adbDevice; // the transport's address instead of the channel's
    };
    for (const Case& c :
         {Case{"*", false}, Case{"127.0.0.1", false}, Case{"*", true}, Case{"127.0.0.1", true}}) {
        const char* host = c.host;
        SCOPED_TRACE(std::string(host) + (c.adbDevice ? " as an adb device" : ""));
        std::string ports = (dir / "ports").string();
        std::string errors = (dir / "errors").string();
        std::remove(ports.c_str());
        std::vector<std::string> args = {"unshare", "-rn",     QUOBIN_AGENT_PROGRAM, "--host",
                                         host,      "--quiet", "--port-file",        ports};
        std::vector<std::string> mode = {"--cmd-port", "0", "--event-port", "0"};
        if (c.adbDevice)
            mode = {"--adb-device", "--no-register"};
        args.insert(args.end(), mode.begin(), mode.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawnp(&pid, "unshare", &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        int cmdPort = 0;
        for (int i = 0; i < 1000 && !cmdPort; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::ifstream(ports) >> cmdPort;
        }
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_NE(cmdPort, 0);
        std::string said = testing_support::ReadFileBytes(errors);
        bool warned = said.find("quobin-agent: warning: listening on *, not a loopback address") !=
                      std::string::npos;
        EXPECT_EQ(warned, std::string(host) == "*") << said;
    }
}
#endif

} // namespace
