#include "services/run_command.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "base/app_paths.h"
#include "tests/support/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(RunCommand, ArgumentsTable) {
    struct Case {
        std::vector<std::string> args;
        std::string output;
    } cases[] = {
        {{"%s|", "a b", "c"}, "a b|c|"},
        {{"%s|", "with \"quotes\" and 'single'", "$HOME;`x`"},
         "with \"quotes\" and 'single'|$HOME;`x`|"}, // no shell in between
        {{"%s|", "中文 路径"}, "中文 路径|"},
        {{"%s|", ""}, "|"},
    };
    for (const auto& c : cases) {
        int code = -1;
        std::string output = "kept:";
        pid_t pid = RunCommandCapture(&code, c.args, "printf", &output);
        EXPECT_GT(pid, 0);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(output, "kept:" + c.output); // appended, not cleared
    }
}

TEST(RunCommand, NoCommandLengthLimit) {
    // One argument may hold up to 128 KiB on Linux; together they go far beyond.
    std::vector<std::string> args = {"%s"};
    for (int i = 0; i < 8; ++i)
        args.push_back(std::string(100000, static_cast<char>('a' + i)));
    std::string output;
    ASSERT_GT(RunCommandCapture(nullptr, args, "printf", &output), 0);
    ASSERT_EQ(output.size(), 800000u);
    EXPECT_EQ(output.substr(799999), "h");
}

TEST(RunCommand, ExitCodesAndErrorsShareOnePipe) {
    int code = -1;
    std::string output;
    ASSERT_GT(
        RunCommandCapture(&code, {"-c", "echo out; echo err >&2; exit 3"}, "/bin/sh", &output), 0);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(output, "out\nerr\n");

    CommandResult killed = RunCommand("/bin/sh", {"-c", "kill -TERM $$"});
    EXPECT_EQ(killed.outcome, RunOutcome::Signalled);
    EXPECT_EQ(killed.exitCode, 128 + SIGTERM);
}

TEST(RunCommand, MissingProgramLeavesOutputAlone) {
    const char* programs[] = {"/no/such/program", "no-such-program-quobin", "/etc/passwd", "/tmp"};
    for (const char* program : programs) {
        int code = 42;
        std::string output = "untouched";
        EXPECT_EQ(RunCommandCapture(&code, {}, program, &output), 0) << program;
        EXPECT_EQ(output, "untouched");
        EXPECT_EQ(code, 42);
        EXPECT_EQ(RunCommand(program, {}).outcome, RunOutcome::StartFailed);
    }
}

TEST(RunCommand, LargeOutputIsDrainedWhileWaiting) {
    // Far more than a pipe holds, NUL bytes included: the child must never block on it.
    int code = -1;
    std::string output;
    auto start = Clock::now();
    ASSERT_GT(RunCommandCapture(&code, {"-c", "5000000", "/dev/zero"}, "head", &output, 20000), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(output, std::string(5000000, '\0'));
    EXPECT_LT(SecondsSince(start), 15.0);
}

TEST(RunCommand, TimeLimitKillsTheProcessGroupAndReaps) {
    CommandOptions options;
    options.timeLimitMs = 300;
    auto start = Clock::now();
    CommandResult result = RunCommand("/bin/sh", {"-c", "sleep 30 & echo $!; wait"}, options);
    EXPECT_LT(SecondsSince(start), 10.0);
    EXPECT_EQ(result.outcome, RunOutcome::TimedOut);
    pid_t grandchild = std::atoi(result.output.c_str());
    ASSERT_GT(grandchild, 0) << result.output;
    // The shell was reaped by us; its child, in the same group, was killed too.
    EXPECT_EQ(::kill(result.pid, 0), -1);
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        std::string stat =
            testing_support::ReadFileBytes("/proc/" + std::to_string(grandchild) + "/stat");
        gone = stat.empty() || stat.find(") Z") != std::string::npos;
        if (!gone)
            ::usleep(20000);
    }
    EXPECT_TRUE(gone);

    int code = 0;
    std::string output = "untouched";
    EXPECT_EQ(RunCommandCapture(&code, {"10"}, "sleep", &output, 100), 0);
    EXPECT_EQ(output, "untouched");
    EXPECT_EQ(code, -1);
}

TEST(RunCommand, ReturnsWhenTheChildEndsThoughThePipeStaysOpen) {
    // The child ends at once; a background grandchild keeps the pipe open. We return when the
    // child ends, not when the pipe closes.
    auto start = Clock::now();
    std::string output;
    int code = -1;
    ASSERT_GT(RunCommandCapture(&code, {"-c", "sleep 5 & echo done"}, "/bin/sh", &output), 0);
    EXPECT_EQ(output, "done\n");
    EXPECT_LT(SecondsSince(start), 4.0);
}

TEST(RunCommand, StandardInputIsEmpty) {
    std::string output;
    int code = -1;
    ASSERT_GT(RunCommandCapture(&code, {}, "cat", &output, 5000), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(output, "");
}

TEST(RunCommand, NoDescriptorLeaksIntoTheChild) {
    int leaky = ::open("/dev/null", O_RDONLY); // deliberately without close-on-exec
    ASSERT_GE(leaky, 0);
    int high = ::dup2(leaky, 77);
    std::string output;
    ASSERT_GT(RunCommandCapture(nullptr, {"/proc/self/fd"}, "ls", &output), 0);
    ::close(leaky);
    ::close(high);
    // 0, 1, 2 and the listing's own descriptor.
    EXPECT_EQ(output, "0\n1\n2\n3\n");
}

TEST(RunCommand, EnvironmentChangesStayInTheChild) {
    testing_support::TempDir dir;
    std::string tool = dir.str() + "/quobin-tool";
    testing_support::WriteFileBytes(tool, "#!/bin/sh\necho \"tool $QUOBIN_TEST_VAR\"\n");
    ::chmod(tool.c_str(), 0755);

    Environment env = CurrentEnvironment();
    SetEnvironmentValue(&env, "QUOBIN_TEST_VAR", "child only");
    SetEnvironmentValue(&env, "PATH", dir.str() + ":" + GetEnvironmentValue(env, "PATH"));
    std::string output;
    ASSERT_GT(RunCommandCapture(nullptr, {}, "quobin-tool", &output, 5000, &env), 0);
    EXPECT_EQ(output, "tool child only\n");
    EXPECT_EQ(std::getenv("QUOBIN_TEST_VAR"), nullptr);
    // Without that environment the tool is not on the PATH.
    EXPECT_EQ(RunCommandCapture(nullptr, {}, "quobin-tool", &output, 5000), 0);
}

TEST(RunCommand, PrependJrePathBuildsTheChildPath) {
    testing_support::TempDir dir;
    InitAppPaths(dir.str());
    std::string before = std::getenv("PATH") ? std::getenv("PATH") : "";
    Environment env = PrependJrePath();
    std::string jre = dir.str() + "/jre";
    EXPECT_EQ(GetEnvironmentValue(env, "PATH"), jre + "/bin:" + jre + "/lib:" + before);
    EXPECT_EQ(std::getenv("PATH") ? std::getenv("PATH") : "", before);
    Environment bare;
    EXPECT_EQ(GetEnvironmentValue(PrependJrePath(bare), "PATH"), jre + "/bin:" + jre + "/lib");
}

TEST(RunCommand, WorkingFolder) {
    testing_support::TempDir dir;
    CommandOptions options;
    options.workingFolder = dir.str();
    CommandResult result = RunCommand("pwd", {}, options);
    EXPECT_EQ(result.output, std::filesystem::canonical(dir.path()).string() + "\n");
}

} // namespace

namespace {

std::string ReadWhenWritten(const std::string& path) {
    for (int i = 0; i < 1000; ++i) {
        std::string text = testing_support::ReadFileBytes(path);
        if (!text.empty() && text.back() == '\n')
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

} // namespace

// A detached program runs in its own session with /dev/null as its standard files and no other
// descriptor; it is not our child, so nothing of ours waits for it, and no thread is left behind.
TEST(SpawnDetached, StartsAProgramNobodyHereWaitsFor) {
    testing_support::TempDir dir;
    std::string report = dir.str() + "/report";
    int leaky = ::dup2(::open("/dev/null", O_RDONLY), 78); // without close-on-exec
    int threads = testing_support::ThreadCount();
    ASSERT_TRUE(SpawnDetached(
        "sh", {"-c", "sleep 0.2; me=$$; { ps -o ppid= -o sid= -p $me; readlink /proc/$me/fd/1; "
                     "ls /proc/$me/fd; } | tr -s ' \\n' ' ' > $0.tmp; echo >> $0.tmp; "
                     "mv $0.tmp $0",
               report}));
    EXPECT_EQ(testing_support::ThreadCount(), threads);
    ::close(leaky);
    std::string text = ReadWhenWritten(report);
    ASSERT_FALSE(text.empty());
    std::istringstream fields(text);
    long ppid = 0, sid = 0;
    std::string out;
    fields >> ppid >> sid >> out;
    EXPECT_NE(ppid, static_cast<long>(::getpid())) << text;
    EXPECT_NE(sid, static_cast<long>(::getsid(0))) << text;
    EXPECT_EQ(out, "/dev/null") << text;
    EXPECT_EQ(text.find(" 78 "), std::string::npos) << text;
}

TEST(SpawnDetached, ReportsAProgramThatCannotStart) {
    testing_support::TempDir dir;
    // Executable, but its interpreter does not exist: only the started process finds out.
    std::string orphan = dir.str() + "/orphan";
    testing_support::WriteFileBytes(orphan, "#!/nonexistent/interpreter\n");
    std::filesystem::permissions(orphan, std::filesystem::perms::owner_all);
    for (const std::string& program : {std::string("quobin-no-such-program"),
                                       std::string("/etc/hostname"), orphan})
        EXPECT_FALSE(SpawnDetached(program, {})) << program;
}
