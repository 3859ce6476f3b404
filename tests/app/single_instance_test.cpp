// A second start of the program asks the first to come forward and ends with status 0.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/frame.h>

#include "project/core/project_create.h"
#include "project/core/recent_projects.h"
#include "shell_fixture.h"
#include "tests/support/shell_environment.h"
#include "tests/support/test_support.h"

namespace {

pid_t Start(const std::string& program) {
    return testing_support::SpawnProgram({program});
}

// Waits for the child; -1 when it has not ended in time.
int WaitFor(pid_t pid, int timeoutMs) {
    int status = 0;
    if (!shell_test::PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs))
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The position of the top-level window titled exactly `title` among the root's children, top
// first (as xwininfo lists them); -1 when there is none.
int StackIndex(const std::string& title) {
    std::istringstream in(testing_support::CommandOutput("xwininfo -root -children 2>/dev/null"));
    int index = 0;
    const std::string tag = "\"" + title + "\": (";
    for (std::string line; std::getline(in, line);) {
        if (line.find("0x") == std::string::npos || line.find("children") != std::string::npos)
            continue;
        if (line.find(tag) != std::string::npos)
            return index;
        ++index;
    }
    return -1;
}

// Ends the program when the test does.
struct Reaper {
    pid_t pid;
    ~Reaper() {
        kill(pid, SIGTERM);
        if (WaitFor(pid, 5000) < 0) {
            kill(pid, SIGKILL);
            WaitFor(pid, 5000);
        }
    }
};

bool WaitShown(const std::string& title) {
    return shell_test::PumpUntil([&] { return StackIndex(title) >= 0; }, 10000);
}

} // namespace

TEST(SingleInstance, SecondStartRaisesTheFirstAndEndsWithZero) {
    testing_support::TempDir temp;
    testing_support::PrepareShellEnvironment(temp.path());
    const std::string program = std::string(QUOBIN_PROGRAM_DIR) + "/quobin";

    pid_t first = Start(program);
    ASSERT_GT(first, 0);
    Reaper reaper{first};
    ASSERT_TRUE(WaitShown("Quobin")) << "the first instance shows no window";

    // A window of ours covers it.
    auto* cover = new wxFrame(nullptr, wxID_ANY, "Cover", wxPoint(0, 0), wxSize(1600, 1000));
    cover->Show();
    ASSERT_TRUE(WaitShown("Cover"));
    cover->Raise();
    shell_test::PumpUntil([] { return StackIndex("Quobin") > StackIndex("Cover"); });
    ASSERT_GE(StackIndex("Cover"), 0);
    ASSERT_GT(StackIndex("Quobin"), StackIndex("Cover"));

    pid_t second = Start(program);
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitFor(second, 10000), 0);

    const bool raised = shell_test::PumpUntil(
        [] { return StackIndex("Quobin") < StackIndex("Cover"); }, 5000);
    EXPECT_TRUE(raised) << "the first instance did not come forward";
    EXPECT_EQ(WaitFor(first, 10), -1) << "the first instance ended";

    cover->Destroy();
    shell_test::PumpUntilQuiet();
}

// A project opened on the desktop while the program runs opens in the running program.
TEST(SingleInstance, SecondStartWithAProjectOpensItInTheFirst) {
    testing_support::TempDir temp;
    testing_support::PrepareShellEnvironment(temp.path());
    const std::string program = std::string(QUOBIN_PROGRAM_DIR) + "/quobin";
    std::string project;
    ASSERT_TRUE(CreateProject(temp.str(), "演示", &project));

    pid_t first = Start(program);
    ASSERT_GT(first, 0);
    Reaper reaper{first};
    ASSERT_TRUE(WaitShown("Quobin")) << "the first instance shows no window";

    pid_t second = testing_support::SpawnProgram({program, project});
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitFor(second, 10000), 0);
    // The first lists the project among its open ones.
    const auto list = temp / "program" / "hisproj.xml";
    const bool listed = shell_test::PumpUntil(
        [&] {
            return std::filesystem::exists(list) &&
                   ReadRecentProjects(list.string()) == std::vector<std::string>{project};
        },
        10000);
    EXPECT_TRUE(listed) << testing_support::ReadFileBytes(list);
    EXPECT_EQ(WaitFor(first, 10), -1) << "the first instance ended";
}

// Started where there is no display (a terminal without X), the program says so and ends with a
// failure status instead of aborting on a signal.
TEST(SingleInstance, WithoutADisplayItSaysSoAndEnds) {
    testing_support::TempDir temp;
    testing_support::PrepareShellEnvironment(temp.path());
    const std::string program = std::string(QUOBIN_PROGRAM_DIR) + "/quobin";
    const std::string said = testing_support::CommandOutput(
        "env -u DISPLAY -u WAYLAND_DISPLAY '" + program + "' 2>&1; echo \"status $?\"");
    EXPECT_NE(said.find("DISPLAY"), std::string::npos) << said;
    EXPECT_NE(said.find("status 255"), std::string::npos) << said;
}
