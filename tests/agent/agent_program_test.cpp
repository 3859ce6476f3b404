// The quobin-agent program: flags, the port file, the message log.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "agent/core/run_sandbox.h"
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

// A filter for the agent's process and its children under which no user namespace can be made,
// as on a system that refuses them: unshare and clone with CLONE_NEWUSER fail, clone3 says it
// does not exist (so the C library and bwrap use clone).
std::string NoUserNamespacesFilter() {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(unshare), 1,
                     SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_NEWUSER, CLONE_NEWUSER));
    seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                     SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_NEWUSER, CLONE_NEWUSER));
    seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0);
    int fd = memfd_create("filter", MFD_CLOEXEC);
    seccomp_export_bpf(filter, fd);
    seccomp_release(filter);
    std::string program(size_t(lseek(fd, 0, SEEK_END)), '\0');
    (void)!pread(fd, program.data(), program.size(), 0);
    close(fd);
    return program;
}

// Starts the program in an environment of its own, behind the filter when one is given.
pid_t SpawnWith(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                const std::string& filter) {
    std::vector<char*> argv, envp;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    for (const std::string& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    sock_fprog program{uint16_t(filter.size() / sizeof(sock_filter)),
                       reinterpret_cast<sock_filter*>(const_cast<char*>(filter.data()))};
    pid_t pid = fork();
    if (pid == 0) {
        if (!filter.empty() && (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                                syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0))
            _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// Where the sandbox cannot be made, the agent still answers but runs nothing: each run is refused
// with one line that says what is missing and how to get it.
TEST(AgentProgram, RunsAreRefusedWithOneLineWhereTheSandboxCannotBeMade) {
    struct Case {
        const char* what;
        std::string path;      // PATH of the agent
        bool noUserNamespaces; // behind the filter above
        std::string line;      // the refusal says this
    };
    const std::string systemPath = "PATH=/usr/local/bin:/usr/bin:/bin";
    const std::vector<Case> cases = {
        {"bwrap missing", "PATH=/nonexistent", false, NoBubblewrapLine()},
        {"user namespaces refused", systemPath, true,
         "替身设备无法运行脚本：bubblewrap 无法建立沙箱，本机不允许创建用户命名空间("}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir dir;
        std::filesystem::create_directories(dir / "work");
        pid_t pid = SpawnWith({QUOBIN_AGENT_PROGRAM, "--cmd-port", "0", "--event-port", "0",
                               "--quiet", "--port-file", (dir / "ports").string(), "--work-dir",
                               (dir / "work").string(), "--log", (dir / "agent.log").string()},
                              {c.path, "HOME=" + dir.str()},
                              c.noUserNamespaces ? NoUserNamespacesFilter() : "");
        ASSERT_GT(pid, 0);
        int cmdPort = 0, eventPort = 0;
        ASSERT_TRUE(testing_support::WaitForAgentPorts(dir / "ports", &cmdPort, &eventPort, 1000));
        testing_support::WriteFileBytes(
            dir / "demo.qb",
            BuildQb({{"entry.json", EntryJson("main.lua")},
                     {"脚本/main.lua", "io.open('ran', 'w'):close()\nprint('ran')"}}));
        RecordingListener listener;
        DevClient client;
        client.SetListener(&listener);
        ASSERT_EQ(client.Connect("127.0.0.1", cmdPort, eventPort), 1);
        EXPECT_EQ(client.CheckConnection(), 1); // it serves
        for (int run = 0; run < 2; ++run) {
            EXPECT_EQ(client.SendFile(DEV_CMD_RUN_SCRIPT, "demo.qb", (dir / "demo.qb").c_str()), 0);
            ASSERT_TRUE(listener.WaitFor([&](auto& l) { return int(l.lines.size()) > run; }));
        }
        client.Disconnect();
        client.SetListener(nullptr);
        auto lines = listener.lines;
        ASSERT_EQ(lines.size(), 2u);
        for (const LoggedLine& line : lines)
            EXPECT_EQ(line.text.rfind(c.line, 0), 0u) << line.text;
        int status = testing_support::EndProcess(pid, SIGTERM);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // Nothing ran: no run folder was made.
        EXPECT_TRUE(std::filesystem::is_empty(dir / "work"));
        std::string log = testing_support::ReadFileBytes(dir / "agent.log");
        EXPECT_NE(log.find("run: no sandbox, scripts are refused: " + c.line), std::string::npos)
            << log;
    }
}
#endif

} // namespace
