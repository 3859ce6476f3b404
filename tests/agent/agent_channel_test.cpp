// The agent's channel as a hostile client or script meets it: what reaches the agent's log, the
// frames of a run's process, the plain mode's connections, the work folder and the run folders.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "agent/core/agent.h"
#include "agent/core/run_channel.h"
#include "agent/core/tcp_front.h"
#include "device/core/dev_client.h"
#include "tests/agent/agent_run_fixture.h"
#include "tests/agent/qb_builder.h"
#include "tests/device/core/dev_listener.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

int ConnectTo(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

TEST(AgentLog, NothingSentStartsALineOfItsOwn) {
    struct Case {
        std::string line;
        std::string logged;
    } cases[] = {
        {"run: confined by landlock", "run: confined by landlock"},
        {"a\nquobin-agent: run: forged", "a\\x0Aquobin-agent: run: forged"},
        {"a\rb\x1b[2Jc\x7f", "a\\x0Db\\x1B[2Jc\\x7F"},
        {std::string("nul\0after", 9), "nul\\x00after"},
        {"中文 stays", "中文 stays"},
        {std::string(kMaxAgentLogLine + 10, 'x'),
         std::string(kMaxAgentLogLine, 'x') + "...(10 bytes more)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AgentLogText(c.line), c.logged) << c.line.substr(0, 40);
}

// The run's process is not trusted: its confinement report is one short frame, and anything past
// that ends the run instead of growing the agent's log.
TEST(RunFrames, ConfinementIsOneShortFrame) {
    RunFrame confinement{RunFrameKind::kConfinement, 0, "", "landlock seccomp"};
    RunFrame line{RunFrameKind::kLog, 3, "main.lua", "hello"};
    struct Case {
        const char* what;
        std::vector<RunFrame> frames;
        size_t taken; // whole frames handed out before the reader breaks, or all of them
        bool broken;
    } cases[] = {
        {"a report, then lines", {confinement, line, line}, 3, false},
        {"a second report", {confinement, line, confinement, line}, 2, true},
        {"an over-long report",
         {RunFrame{RunFrameKind::kConfinement, 0, "", std::string(kMaxConfinementBytes + 1, 'c')}},
         0,
         true},
        {"a report at the bound",
         {RunFrame{RunFrameKind::kConfinement, 0, "", std::string(kMaxConfinementBytes, 'c')}},
         1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunFrameReader reader;
        for (const RunFrame& frame : c.frames) {
            std::string bytes = EncodeRunFrame(frame);
            reader.Feed(bytes.data(), bytes.size());
        }
        RunFrame frame;
        size_t taken = 0;
        while (reader.Next(&frame))
            ++taken;
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(reader.Broken(), c.broken);
    }
}

class AgentRunFolders : public agent_test::AgentRunTest {};

// Each run gets a new folder of the agent's naming; the client's package name picks nothing, and
// what was in the work folder stays.
TEST_F(AgentRunFolders, EachRunGetsAFreshFolderOfTheAgentsNaming) {
    fs::path work = m_dir / "work";
    fs::create_directories(work / "demo");
    testing_support::WriteFileBytes(work / "demo" / "keep.txt", "mine");
    AgentOptions options;
    options.workDir = work.string();
    StartAgent(options);
    Connect();
    auto runFolders = [&] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(work))
            if (entry.path().filename() != "demo")
                found.push_back(entry.path());
        return found;
    };
    std::vector<fs::path> seen;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ClearLines();
        // The script leaves a file behind; the next run must not find it.
        Run({{"entry.json", EntryJson("main.lua")},
             {"脚本/main.lua", "print(io.open('left.txt', 'r') ~= nil)\n"
                               "io.open('left.txt', 'w'):write('x')\n"}});
        ASSERT_TRUE(WaitForExit());
        EXPECT_EQ(m_events.Read([](auto& e) { return e.lines.front().text; }), "false");
        std::vector<fs::path> folders = runFolders();
        ASSERT_EQ(folders.size(), 1u); // the last run's folder went
        EXPECT_EQ(folders[0].filename().string().rfind("run-", 0), 0u);
        EXPECT_TRUE(fs::exists(folders[0] / "demo.qb"));
        EXPECT_EQ(std::find(seen.begin(), seen.end(), folders[0]), seen.end());
        seen.push_back(folders[0]);
    }
    EXPECT_EQ(testing_support::ReadFileBytes(work / "demo" / "keep.txt"), "mine");
    EXPECT_FALSE(fs::exists(work / "demo" / "demo.qb"));
}

#ifdef QUOBIN_AGENT_PROGRAM
// A work folder that is not there is said at start, not at every run.
TEST(AgentWorkFolder, MissingWorkFolderEndsTheAgentAtStart) {
    testing_support::TempDir dir;
    testing_support::WriteFileBytes(dir / "file", "x");
    for (fs::path work : {dir / "missing", dir / "file"}) {
        SCOPED_TRACE(work);
        pid_t pid =
            testing_support::SpawnProgram({QUOBIN_AGENT_PROGRAM, "--cmd-port", "0", "--event-port",
                                           "0", "--work-dir", work.string()},
                                          dir / "errors");
        ASSERT_NE(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
        EXPECT_NE(testing_support::ReadFileBytes(dir / "errors")
                      .find("quobin-agent: work folder " + work.string() + ": "),
                  std::string::npos)
            << testing_support::ReadFileBytes(dir / "errors");
    }
}

// Another user's idle connections, more than the agent has descriptors: it takes a bounded
// number, and the owner's client, there before them, still runs its scripts (its event stream may
// reach the agent only after the flood has begun).
TEST(AgentPlainMode, IdleConnectionsBeyondTheDescriptorsLeaveTheOwnerServed) {
    constexpr int kFlood = 1100;
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (geteuid() != 0 || limit.rlim_max < kFlood + 100)
        GTEST_SKIP() << "needs root to connect as another user, with room for the connections";
    testing_support::TempDir dir;
    pid_t pid = testing_support::SpawnProgram(
        {"/usr/bin/prlimit", "--nofile=512", QUOBIN_AGENT_PROGRAM, "--cmd-port", "0",
         "--event-port", "0", "--quiet", "--port-file", (dir / "ports").string(), "--log",
         (dir / "agent.log").string()});
    ASSERT_NE(pid, 0);
    int cmdPort = 0, eventPort = 0;
    ASSERT_TRUE(testing_support::WaitForAgentPorts(dir / "ports", &cmdPort, &eventPort, 500));
    RecordingListener listener;
    DevClient client;
    client.SetListener(&listener);
    ASSERT_EQ(client.Connect("127.0.0.1", cmdPort, eventPort), 1);

    // The flood, from a process of user 65534 that holds its connections until told to end.
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    pid_t flooder = fork();
    if (flooder == 0) {
        close(toChild[1]);
        close(toParent[0]);
        rlimit room{kFlood + 100, limit.rlim_max};
        int opened = 0;
        if (setrlimit(RLIMIT_NOFILE, &room) == 0 && setresuid(65534, 65534, 65534) == 0) {
            for (; opened < kFlood; ++opened) {
                int fd = ConnectTo(opened % 2 ? cmdPort : eventPort);
                if (fd < 0)
                    break;
                send(fd, "x", 1, MSG_NOSIGNAL);
            }
        }
        (void)!write(toParent[1], &opened, sizeof opened);
        char end;
        (void)!read(toChild[0], &end, 1);
        _exit(0);
    }
    close(toParent[1]);
    close(toChild[0]);
    int opened = 0;
    ASSERT_EQ(read(toParent[0], &opened, sizeof opened), ssize_t(sizeof opened));
    EXPECT_EQ(opened, kFlood);

    testing_support::WriteFileBytes(
        dir / "demo.qb",
        BuildQb({{"entry.json", EntryJson("main.lua")}, {"脚本/main.lua", "print('served')"}}));
    auto agentLog = [&] { return testing_support::ReadFileBytes(dir / "agent.log"); };
    EXPECT_EQ(client.SendFile(DEV_CMD_RUN_SCRIPT, "demo.qb", (dir / "demo.qb").c_str()), 1)
        << agentLog();
    EXPECT_TRUE(listener.WaitFor([](auto& l) { return l.ends == 1; }, 20000)) << agentLog();
    EXPECT_EQ(listener.Read([](auto& l) { return l.lines.empty() ? "" : l.lines[0].text; }),
              "served");
    // Each connection taken holds its socket, the agent's side and zmq's; the flood's client
    // gets its share of them only.
    int descriptors = 0;
    for ([[maybe_unused]] const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
        ++descriptors;
    EXPECT_LT(descriptors, 3 * int(TcpFront::kMaxClientConnections) + 64);
    EXPECT_NE(agentLog().find("channel: too many connections of user 65534 (16), new ones refused"),
              std::string::npos)
        << agentLog();
    close(toChild[1]);
    close(toParent[0]);
    waitpid(flooder, nullptr, 0);
    client.Disconnect();
    client.SetListener(nullptr);
    int status = testing_support::EndProcess(pid, SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
#endif

// A connection that never says anything is closed; one that does reaches its client's socket.
TEST(TcpFront, SilentConnectionsAreClosedAndClientsAreTheirUsers) {
    std::mutex lock;
    std::vector<std::string> opened;
    TcpFrontOptions options;
    options.firstByteMs = 300;
    options.open = [&](bool event, const std::string& client) {
        std::lock_guard<std::mutex> hold(lock);
        opened.push_back((event ? "event " : "command ") + client);
        return std::string(); // refused: the test looks only at who asked
    };
    TcpFront front(options);
    std::string error;
    ASSERT_TRUE(front.Start(&error)) << error;
    int silent = ConnectTo(front.CommandPort());
    ASSERT_GE(silent, 0);
    char byte;
    EXPECT_EQ(recv(silent, &byte, 1, 0), 0); // closed by the front
    close(silent);
    {
        std::lock_guard<std::mutex> hold(lock);
        EXPECT_TRUE(opened.empty());
    }
    // The client is the account the peer's socket belongs to.
    struct Case {
        uid_t uid;
    };
    std::vector<Case> cases = {{geteuid()}};
    if (geteuid() == 0)
        cases.push_back({65534});
    for (const Case& c : cases) {
        pid_t child = fork();
        if (child == 0) {
            if (c.uid != geteuid() && setresuid(c.uid, c.uid, c.uid) != 0)
                _exit(2);
            int fd = ConnectTo(front.EventPort());
            send(fd, "x", 1, MSG_NOSIGNAL);
            char ignored;
            recv(fd, &ignored, 1, 0);
            _exit(0);
        }
        std::string expected = "event user " + std::to_string(c.uid);
        EXPECT_TRUE(testing_support::WaitFor(
            [&] {
                std::lock_guard<std::mutex> hold(lock);
                return std::find(opened.begin(), opened.end(), expected) != opened.end();
            },
            5000))
            << expected;
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

// Idle connections of several users: each takes its share and no more, and together they meet
// the front's own bound. A flood of one user leaves room for another's connection.
TEST(TcpFront, EachClientTakesItsShareOfTheConnections) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as other users";
    std::mutex lock;
    std::vector<std::string> opened, logged;
    TcpFrontOptions options;
    options.open = [&](bool event, const std::string& client) {
        std::lock_guard<std::mutex> hold(lock);
        opened.push_back((event ? "event " : "command ") + client);
        return std::string();
    };
    options.log = [&](const std::string& line) {
        std::lock_guard<std::mutex> hold(lock);
        logged.push_back(line);
    };
    TcpFront front(options);
    std::string error;
    ASSERT_TRUE(front.Start(&error)) << error;
    auto saw = [&](const std::vector<std::string>& in, const std::string& line) {
        return testing_support::WaitFor(
            [&] {
                std::lock_guard<std::mutex> hold(lock);
                return std::find(in.begin(), in.end(), line) != in.end();
            },
            20000);
    };
    // A user's process that holds count idle connections until the test ends.
    int endAll[2];
    ASSERT_EQ(pipe(endAll), 0);
    std::vector<pid_t> floods;
    auto flood = [&](uid_t uid, int count) {
        pid_t child = fork();
        if (child == 0) {
            close(endAll[1]);
            if (setresuid(uid, uid, uid) != 0)
                _exit(2);
            for (int i = 0; i < count; ++i)
                if (ConnectTo(i % 2 ? front.CommandPort() : front.EventPort()) < 0)
                    _exit(3);
            char end;
            (void)!read(endAll[0], &end, 1);
            _exit(0);
        }
        floods.push_back(child);
    };
    flood(65534, 40);
    EXPECT_TRUE(saw(logged, "channel: too many connections of user 65534 (16), new ones refused"));
    int own = ConnectTo(front.CommandPort());
    ASSERT_GE(own, 0);
    send(own, "x", 1, MSG_NOSIGNAL);
    EXPECT_TRUE(saw(opened, "command user " + std::to_string(geteuid())));
    close(own);
    for (uid_t uid : {65533, 65532, 65531, 65530})
        flood(uid, 17);
    EXPECT_TRUE(saw(logged, "channel: too many connections (64), new ones refused"));
    close(endAll[1]);
    close(endAll[0]);
    for (pid_t child : floods) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

} // namespace
