// The agent's temporary folders: those that crashed agents left behind go when the next starts;
// a live agent's, young ones and folders that are not an agent's stay.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "agent/core/work_root.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(AgentWorkRoot, FoldersOfAgentsThatAreGoneAreRemovedAtStart) {
    testing_support::TempDir dir;
    struct Case {
        const char* name;
        bool lockFile;
        bool held;  // a live agent holds the lock
        bool young; // made just now
        bool removed;
    };
    const std::vector<Case> cases = {
        {"quobin-agent-crashd", true, false, false, true},
        {"quobin-agent-living", true, true, false, false},
        {"quobin-agent-justnw", true, false, true, false},
        {"quobin-agent-nolock", false, false, false, false},
        {"someone-elses-fold", true, false, false, false},
    };
    std::vector<int> held;
    for (const Case& c : cases) {
        fs::path folder = dir / c.name;
        fs::create_directories(folder / "demo");
        testing_support::WriteFileBytes(folder / "demo" / "demo.qb", "qb");
        if (c.lockFile) {
            int fd = open((folder / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            if (c.held) {
                ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
                held.push_back(fd);
            } else {
                close(fd);
            }
        }
        if (!c.young) {
            timespec old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), old, 0), 0);
        }
    }
    EXPECT_EQ(RemoveStaleWorkRoots(dir.str()), 1);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
    for (int fd : held)
        close(fd);
}

} // namespace
