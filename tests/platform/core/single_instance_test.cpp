#include "platform/core/single_instance.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/test_support.h"

extern char** environ;

namespace {

// Re-run as a second start: this program started with QUOBIN_PROBE_FOLDER set behaves like the
// program's start-up and exits before any test runs.
const bool kProbe = [] {
    const char* folder = std::getenv("QUOBIN_PROBE_FOLDER");
    if (!folder)
        return false;
    SingleInstance instance("quobin", folder);
    SingleInstance::Result result = instance.Acquire();
    if (result == SingleInstance::Result::OtherRaised)
        std::_Exit(0);
    std::_Exit(result == SingleInstance::Result::First ? 10 : 11);
}();

using testing_support::WaitFor;

TEST(SingleInstance, SecondStartRaisesTheFirst) {
    testing_support::TempDir dir;
    std::atomic<int> raised{0};
    SingleInstance first("quobin", dir.str());
    ASSERT_EQ(first.Acquire(), SingleInstance::Result::First);
    first.SetRaiseCallback([&] { ++raised; });

    SingleInstance second("quobin", dir.str());
    EXPECT_EQ(second.Acquire(), SingleInstance::Result::OtherRaised);
    EXPECT_TRUE(WaitFor([&] { return raised == 1; }, 2000));
    SingleInstance third("quobin", dir.str());
    EXPECT_EQ(third.Acquire(), SingleInstance::Result::OtherRaised);
    EXPECT_TRUE(WaitFor([&] { return raised == 2; }, 2000));
}

TEST(SingleInstance, RaiseBeforeTheCallbackIsDeliveredLater) {
    testing_support::TempDir dir;
    SingleInstance first("quobin", dir.str());
    ASSERT_EQ(first.Acquire(), SingleInstance::Result::First);
    SingleInstance second("quobin", dir.str());
    EXPECT_EQ(second.Acquire(), SingleInstance::Result::OtherRaised);
    std::atomic<int> raised{0};
    ASSERT_TRUE(WaitFor(
        [&] {
            first.SetRaiseCallback([&] { ++raised; });
            return raised > 0;
        },
        2000));
    EXPECT_EQ(raised, 1);
}

// A start with files hands them to the first, whatever bytes their paths hold; requests that are
// not well formed are refused and raise nothing.
TEST(SingleInstance, SecondStartHandsItsFilesToTheFirst) {
    testing_support::TempDir dir;
    std::mutex lock;
    std::vector<std::vector<std::string>> requests;
    SingleInstance first("quobin", dir.str());
    ASSERT_EQ(first.Acquire(), SingleInstance::Result::First);
    first.SetRaiseCallback([&](const std::vector<std::string>& files) {
        std::lock_guard<std::mutex> guard(lock);
        requests.push_back(files);
    });
    auto count = [&] {
        std::lock_guard<std::mutex> guard(lock);
        return requests.size();
    };

    const std::vector<std::string> files = {"/home/用户/项目 一/演示.kdproj",
                                            "/tmp/a\nraise\n.kdproj",
                                            std::string(600, 'x') + ".kdproj"};
    SingleInstance second("quobin", dir.str());
    EXPECT_EQ(second.Acquire(files), SingleInstance::Result::OtherRaised);
    ASSERT_TRUE(WaitFor([&] { return count() == 1; }, 2000));
    EXPECT_EQ(requests[0], files);

    // Sent by hand: what each is answered.
    using namespace std::string_literals;
    const std::pair<std::string, bool> raw[] = {
        {"open 4\n/a\0\0"s, true},    // an empty path is dropped
        {"open 9\n/short\0"s, false}, // fewer bytes than announced
        {"open 999999999\n", false},  // more than a request may hold
        {"open 3x\n/a\0"s, false},    // not a number
        {"rise\n", false},
    };
    for (const auto& [request, accepted] : raw) {
        SCOPED_TRACE(request.substr(0, request.find('\n')));
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", first.SocketPath().c_str());
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(request.size()));
        ::shutdown(fd, SHUT_WR);
        char reply[8] = {};
        ssize_t n = ::recv(fd, reply, sizeof reply - 1, 0);
        ::close(fd);
        EXPECT_EQ(std::string(reply, n > 0 ? size_t(n) : 0), accepted ? "ok\n" : "");
    }
    EXPECT_TRUE(WaitFor([&] { return count() == 2; }, 2000));
    EXPECT_EQ(requests.back(), (std::vector<std::string>{"/a"}));
    EXPECT_EQ(count(), 2u);
}

TEST(SingleInstance, SecondProcessExitsZero) {
    testing_support::TempDir dir;
    std::atomic<int> raised{0};
    SingleInstance first("quobin", dir.str());
    ASSERT_EQ(first.Acquire(), SingleInstance::Result::First);
    first.SetRaiseCallback([&] { ++raised; });

    std::string variable = "QUOBIN_PROBE_FOLDER=" + dir.str();
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    env.push_back(variable.data());
    env.push_back(nullptr);
    char name[] = "probe";
    char* argv[] = {name, nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, env.data()), 0);
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(WaitFor([&] { return raised == 1; }, 2000));
}

TEST(SingleInstance, ReleaseLetsTheNextStartBeFirst) {
    testing_support::TempDir dir;
    {
        SingleInstance first("quobin", dir.str());
        ASSERT_EQ(first.Acquire(), SingleInstance::Result::First);
        first.Release();
        SingleInstance next("quobin", dir.str());
        EXPECT_EQ(next.Acquire(), SingleInstance::Result::First);
    }
    // A socket file left by a crashed instance does not stop a new first start.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = dir.str() + "/quobin.sock";
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    SingleInstance fresh("quobin", dir.str());
    EXPECT_EQ(fresh.Acquire(), SingleInstance::Result::First);
    SingleInstance second("quobin", dir.str());
    EXPECT_EQ(second.Acquire(), SingleInstance::Result::OtherRaised);
}

TEST(SingleInstance, SilentHolderIsReportedAsRunning) {
    testing_support::TempDir dir;
    SingleInstance first("quobin", dir.str());
    ASSERT_EQ(first.Acquire(), SingleInstance::Result::First);
    ::unlink(first.SocketPath().c_str()); // holds the lock, but nobody can reach it
    SingleInstance second("quobin", dir.str());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(second.Acquire(), SingleInstance::Result::OtherRunning);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(SingleInstance, PerUserFolderIsPrivate) {
    std::string folder = SingleInstanceFolder();
    ASSERT_FALSE(folder.empty());
    struct stat st;
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::getuid());
}

} // namespace
