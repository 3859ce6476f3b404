#include "device/core/device_services.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/device/core/adb_fake.h"
#include "tests/device/core/fake_device.h"
#include "tests/device/core/script_events.h"
#include "tests/support/test_support.h"

namespace {

// The device's time-outs are 15 s (send) and 10 s (receive): a tear-down that waited for the
// device would take that long. A prompt one takes milliseconds.
constexpr auto kPrompt = std::chrono::seconds(5);

size_t ThreadCount() {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++n;
    }
    return n;
}

std::chrono::milliseconds TimeToDestroy(std::unique_ptr<DeviceServices>& services) {
    auto start = std::chrono::steady_clock::now();
    services.reset();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

// Answers the connection check and nothing else: every later request waits for its time-out.
FakeDevice::Handler CheckOnly() {
    return [](const Bytes& request) -> std::optional<Bytes> {
        if (request == Bytes{0})
            return IntReply(1);
        return std::nullopt;
    };
}

std::mutex g_packLock;
std::string g_packed;

int PackToFile(ILog*, std::mutex*, const char*, int, std::string* out) {
    std::lock_guard<std::mutex> hold(g_packLock);
    *out = g_packed;
    return 1;
}

AdbOptions IdleAdb(const FakeAdb& adb, const testing_support::TempDir& proc) {
    AdbOptions options;
    options.adbPath = adb.Path();
    options.procRoot = proc.str();
    options.passPauseMs = 50;
    return options;
}

// Each way the services can be busy, started on services connected (or connecting) to a device
// that leaves every request unanswered; the services must then go at once, leaving no thread.
TEST(DeviceServicesTest, DestroyingTheServicesWhileBusyReturnsPromptlyAndLeavesNoThread) {
    testing_support::TempDir dir;
    testing_support::WriteFileBytes(dir / "demo.qb", "QB-BYTES");
    {
        std::lock_guard<std::mutex> hold(g_packLock);
        g_packed = (dir / "demo.qb").string();
    }
    FakeAdb adb;
    adb.Install();
    testing_support::TempDir proc;
    RecordingScriptEvents events;

    struct Case {
        const char* name;
        bool connect; // connected first
        // Makes the services busy; returns what to wait for before destroying them.
        std::function<std::function<bool()>(DeviceServices&, FakeDevice&)> busy;
    };
    const Case cases[] = {
        {"connected and idle", true,
         [](DeviceServices&, FakeDevice&) { return [] { return true; }; }},
        {"a stop waiting for its answer", true,
         [](DeviceServices& s, FakeDevice& device) {
             s.Scripts().StartStop();
             return [&device] { return device.Requests().size() >= 2; };
         }},
        {"a script run waiting for its answer", true,
         [&events](DeviceServices& s, FakeDevice& device) {
             s.Scripts().RunScript(&events, "demo.kdproj");
             return [&device] { return device.Requests().size() >= 2; };
         }},
        {"a connect waiting for the check", false,
         [](DeviceServices& s, FakeDevice& device) {
             device.SetHandler([](const Bytes&) { return std::nullopt; });
             s.Client().StartConnect("127.0.0.1", nullptr, device.CommandPort(),
                                     device.EventPort());
             return [&device] { return !device.Requests().empty(); };
         }},
        {"a device search's connect worker", false,
         [](DeviceServices& s, FakeDevice& device) {
             device.SetHandler([](const Bytes&) { return std::nullopt; });
             DevClient* client = &s.Client();
             int cmdPort = device.CommandPort();
             int eventPort = device.EventPort();
             s.Client().StartWorker([client, cmdPort, eventPort] {
                 client->Connect("127.0.0.1", cmdPort, eventPort);
             });
             return [&device] { return !device.Requests().empty(); };
         }},
        {"a window's request waiting for its answer", true,
         [](DeviceServices& s, FakeDevice& device) {
             s.StartRequest(9, "ping", [](DeviceReply) {});
             return [&device] { return device.Requests().size() >= 2; };
         }},
        {"an adb scan", false,
         [](DeviceServices& s, FakeDevice&) {
             s.Adb().StartScan();
             return [] { return true; };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevice device(CheckOnly());
        size_t before = ThreadCount();
        auto services = std::make_unique<DeviceServices>(IdleAdb(adb, proc));
        services->Scripts().SetPackFunctions(PackToFile, nullptr);
        if (c.connect) {
            ASSERT_EQ(
                services->Client().Connect("127.0.0.1", device.CommandPort(), device.EventPort()),
                1);
        }
        std::function<bool()> ready = c.busy(*services, device);
        ASSERT_TRUE(Eventually(ready));
        EXPECT_LT(TimeToDestroy(services), kPrompt);
        EXPECT_EQ(ThreadCount(), before);
    }
    EXPECT_EQ(events.Read([](auto& e) { return e.lost; }), 0); // a tear-down is no lost device
}

// While a search runs, the finder's engine and the adb watcher are busy; in a network namespace
// of its own (loopback only) so that its multicast reaches no real network.
TEST(DeviceServicesTest, DestroyingTheServicesDuringADeviceSearchReturnsPromptly) {
    FakeAdb adb;
    adb.Install();
    testing_support::TempDir proc;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        if (unshare(CLONE_NEWNET) != 0)
            _exit(77);
        // A thread started and joined first: a sanitizer's own helper thread, which it starts at
        // the first new thread, is then there before the threads are counted.
        std::thread([] {}).join();
        size_t before = ThreadCount();
        auto services = std::make_unique<DeviceServices>(IdleAdb(adb, proc));
        services->Adb().StartScan();
        const unsigned rounds = services->Adb().WatcherRounds();
        services->Finder().Start();
        bool running = services->Finder().IsRunning();
        // The watcher is in its passes: two more rounds, one of them a whole scanning pass.
        if (!testing_support::WaitFor(
                [&] { return services->Adb().WatcherRounds() >= rounds + 2; }, 20000))
            _exit(3);
        auto took = TimeToDestroy(services);
        std::string result = std::string(running ? "running" : "idle") + " " +
                             std::to_string(took.count()) + " " +
                             std::to_string(ThreadCount() - before);
        (void)!write(out[1], result.data(), result.size());
        _exit(0);
    }
    close(out[1]);
    std::string result;
    char buffer[256];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        result.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no network namespace of our own here";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string state;
    long long tookMs = -1;
    long long leftThreads = -1;
    std::istringstream(result) >> state >> tookMs >> leftThreads;
    EXPECT_EQ(state, "running");
    EXPECT_GE(tookMs, 0);
    EXPECT_LT(tookMs, std::chrono::duration_cast<std::chrono::milliseconds>(kPrompt).count());
    EXPECT_EQ(leftThreads, 0);
}

// A window's request through the link: sent on a worker, the reply's first field handed back;
// nothing is sent without a link.
TEST(DeviceServicesTest, LinkRequestsHandTheReplyBack) {
    FakeAdb adb;
    testing_support::TempDir proc;
    constexpr int kCommand = 9;
    struct Case {
        const char* name;
        bool connect;
        std::optional<Bytes> answer; // the device's reply to kCommand
        DeviceReply expected;
        size_t requests; // what the device received, the connection check included
    };
    const Case cases[] = {
        {"a text reply", true, TextReply("pong 你好"), {true, "pong 你好"}, 2},
        {"a reply without fields", true, EmptyReply(), {true, ""}, 2},
        {"no link", false, TextReply("pong"), {false, ""}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevice device([&c](const Bytes& request) -> std::optional<Bytes> {
            if (request == Bytes{0})
                return IntReply(1);
            if (!request.empty() && request[0] == kCommand)
                return c.answer;
            return std::nullopt;
        });
        DeviceServices services(IdleAdb(adb, proc));
        IDeviceLink& link = services;
        if (c.connect) {
            ASSERT_EQ(
                services.Client().Connect("127.0.0.1", device.CommandPort(), device.EventPort()),
                1);
        }
        std::promise<DeviceReply> replied;
        ASSERT_TRUE(link.StartRequest(kCommand, "ping",
                                      [&replied](DeviceReply reply) { replied.set_value(reply); }));
        auto future = replied.get_future();
        ASSERT_EQ(future.wait_for(kPrompt), std::future_status::ready);
        DeviceReply reply = future.get();
        EXPECT_EQ(reply.answered, c.expected.answered);
        EXPECT_EQ(reply.text, c.expected.text);
        std::vector<Bytes> received = device.Requests();
        ASSERT_EQ(received.size(), c.requests);
        if (c.requests > 0) {
            const Bytes& sent = received.back();
            EXPECT_EQ(sent.front(), kCommand);
            EXPECT_NE(
                std::search(sent.begin(), sent.end(), std::begin("ping"), std::end("ping") - 1),
                sent.end());
        }
    }
}

} // namespace
