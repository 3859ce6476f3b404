#include <gtest/gtest.h>

#include <functional>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "device/core/dev_finder.h"

namespace {

constexpr int kNoNamespace = 77;

// Runs body in a child process inside a fresh network namespace (loopback only), so the engine
// the finder starts can reach nothing. Returns what body returned, or kNoNamespace.
int InFreshNamespace(const std::function<std::string()>& body, std::string* result) {
    int out[2];
    if (pipe(out) != 0) {
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        if (unshare(CLONE_NEWNET) != 0) {
            _exit(kNoNamespace);
        }
        std::string text = body();
        (void)!write(out[1], text.data(), text.size());
        _exit(0);
    }
    close(out[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
        result->append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Listed(const std::vector<DevInfo>& devices) {
    std::string text;
    for (const DevInfo& d : devices) {
        text += d.ip + "=" + d.name + "[" + d.serial + "];";
    }
    return text;
}

std::unique_ptr<SsdpConfig> Config() {
    return std::unique_ptr<SsdpConfig>(SsdpNewConfig());
}

TEST(DevFinderTest, KeepsOneEntryPerAddressInAddressOrder) {
    std::string result;
    int status = InFreshNamespace(
        [] {
            DevFinder finder(Config());
            std::vector<DevInfo> before;
            finder.StopAndCollect(&before); // no engine: nothing appended
            finder.Start();
            finder.AddDevice("192.0.2.20", "b");
            finder.AddDevice("192.0.2.3", "a");
            finder.AddDevice("192.0.2.20", "b2"); // heard again: the later DATA wins
            finder.Start();                       // running: does nothing, keeps the map
            std::vector<DevInfo> found;
            finder.StopAndCollect(&found);
            std::vector<DevInfo> again;
            finder.StopAndCollect(&again); // stopped: nothing more
            return std::to_string(before.size()) + "|" + Listed(found) + "|" +
                   std::to_string(again.size()) + "|" + (finder.IsRunning() ? "run" : "idle");
        },
        &result);
    if (status == kNoNamespace) {
        GTEST_SKIP() << "cannot make a network namespace";
    }
    ASSERT_EQ(0, status);
    EXPECT_EQ("0|192.0.2.20=b2[];192.0.2.3=a[];|0|idle", result);
}

TEST(DevFinderTest, NewSearchStartsWithAnEmptyMap) {
    std::string result;
    int status = InFreshNamespace(
        [] {
            DevFinder finder(Config());
            finder.Start();
            finder.AddDevice("192.0.2.5", "old");
            std::vector<DevInfo> first;
            finder.StopAndCollect(&first);
            finder.Start();
            std::vector<DevInfo> second;
            finder.StopAndCollect(&second);
            return Listed(first) + "|" + Listed(second);
        },
        &result);
    if (status == kNoNamespace) {
        GTEST_SKIP() << "cannot make a network namespace";
    }
    ASSERT_EQ(0, status);
    EXPECT_EQ("192.0.2.5=old[];|", result);
}

TEST(DevFinderTest, WithoutConfigNothingStarts) {
    DevFinder finder(nullptr);
    finder.Start();
    EXPECT_FALSE(finder.IsRunning());
    std::vector<DevInfo> found;
    finder.StopAndCollect(&found);
    EXPECT_TRUE(found.empty());
}

} // namespace
