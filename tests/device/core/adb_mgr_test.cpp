#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "adb_fake.h"
#include "base/output_log.h"
#include "device/core/adb_mgr.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

using Texts = std::vector<std::string>;

const char kHeading[] = "List of devices attached\n";

template <size_t N> std::string Bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

class AdbMgrTest : public ::testing::Test {
protected:
    // A driver over the fake adb, with no watcher and no running processes of its own.
    std::unique_ptr<AdbMgr> Driver(const std::string& procRoot = "") {
        AdbOptions options;
        options.adbPath = m_adb.Path();
        options.procRoot = procRoot.empty() ? m_emptyProc.str() : procRoot;
        options.startWatcher = false;
        return std::make_unique<AdbMgr>(options);
    }
    FakeAdb m_adb;
    testing_support::TempDir m_emptyProc;
};

TEST_F(AdbMgrTest, ForwardSucceedsOnlyOnACleanExit) {
    struct Case {
        const char* what;
        std::string output;
        int exitCode;
        int expected;
    } cases[] = {
        {"silent", "", 0, 1},
        {"prints the port", "10081\n", 0, 1},
        {"error text", "error: device 'S1' not found\n", 1, 0},
        {"error text, status 0", "adb: error: cannot bind listener\n", 0, 0},
        {"failing status", "", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAdb adb;
        adb.Answer("-s S1 forward tcp:10081 tcp:10082", c.output, c.exitCode);
        adb.Install();
        AdbOptions options;
        options.adbPath = adb.Path();
        options.startWatcher = false;
        AdbMgr mgr(options);
        EXPECT_EQ(c.expected, mgr.Forward("S1", 10081, 10082));
        EXPECT_EQ((std::vector<std::vector<std::string>>{
                      {"-s", "S1", "forward", "tcp:10081", "tcp:10082"}}),
                  adb.Calls());
    }
}

TEST_F(AdbMgrTest, MissingAdbIsAFailure) {
    AdbOptions options;
    options.adbPath = (fs::path(m_adb.Folder()) / "nowhere" / "adb").string();
    options.procRoot = m_emptyProc.str();
    options.startWatcher = false;
    AdbMgr mgr(options);
    EXPECT_EQ(0, mgr.Forward("S1", 10081, 10081));
    EXPECT_EQ(0, mgr.IsPackageInstalled("S1", kAgentPackage));
    EXPECT_EQ("", mgr.GetBoardName("S1"));
    mgr.StartScan();
    EXPECT_TRUE(mgr.WatchPass());
    EXPECT_TRUE(mgr.StopScanAndCollect().empty());
}

TEST_F(AdbMgrTest, AgentStepsRunTheirCommandLines) {
    m_adb.Answer("-s S1 shell pm -l", "android\nvud.uz.evivev\n");
    m_adb.Install();
    testing_support::TempDir programDir;
    std::string apk = (programDir / "my apps" / "script.apk").string();
    fs::create_directories(fs::path(apk).parent_path());
    testing_support::WriteFileBytes(apk, "APK");
    auto mgr = Driver();
    EXPECT_EQ(1, mgr->IsPackageInstalled("S1", kAgentPackage));
    EXPECT_EQ(0, mgr->Install("S1", apk));
    mgr->StartActivity("S1", kAgentActivity);
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"-s", "S1", "shell", "pm", "-l"},
                                                     {"-s", "S1", "install", apk},
                                                     {"-s", "S1", "shell", "am", "start", "-n",
                                                      "vud.uz.evivev/.activity.SplashActivity"}}),
              m_adb.Calls());
}

TEST_F(AdbMgrTest, MissingAgentPackageIsLoggedAndNotInstalled) {
    std::vector<std::string> lines;
    SetOutputSink({[&lines](const OutputRecord& r) { lines.push_back(r.text); }, nullptr});
    m_adb.Install();
    auto mgr = Driver();
    std::string missing = (fs::path(m_adb.Folder()) / "apk" / "script.apk").string();
    EXPECT_EQ(0, mgr->Install("S1", missing));
    SetOutputSink({});
    EXPECT_TRUE(m_adb.Calls().empty());
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find(missing)) << lines[0];
}

TEST_F(AdbMgrTest, PackageMustBeAWholeLine) {
    struct Case {
        const char* what;
        std::string output;
        int expected;
    } cases[] = {
        {"exact line", "com.a\nvud.uz.evivev\n", 1},
        {"CR LF and blanks trimmed", "  vud.uz.evivev \r\n", 1},
        {"pm's own form", "package:android\r\npackage:vud.uz.evivev\r\n", 1},
        {"another prefix does not count", "pkg:vud.uz.evivev\n", 0},
        {"pm's form of a longer name", "package:vud.uz.evivev2\n", 0},
        {"the name inside a path", "package:/data/app/vud.uz.evivev\n", 0},
        {"longer name", "vud.uz.evivev2\n", 0},
        {"last line without a line break", "com.a\nvud.uz.evivev", 0},
        {"error report", "error: no devices\nvud.uz.evivev\n", 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAdb adb;
        adb.Answer("-s S1 shell pm -l", c.output);
        adb.Install();
        AdbOptions options;
        options.adbPath = adb.Path();
        options.startWatcher = false;
        AdbMgr mgr(options);
        EXPECT_EQ(c.expected, mgr.IsPackageInstalled("S1", kAgentPackage));
    }
}

TEST_F(AdbMgrTest, ReadyDevicesAreMappedToTheirBoards) {
    m_adb.Answer("devices",
                 std::string(kHeading) +
                     "S1\tdevice\nS2\toffline\nS3\tunauthorized\n127.0.0.1:5555\tdevice\n"
                     "S4\tdevice");
    m_adb.Answer("-s S1 shell getprop ro.product.board", "msm8998\r\n");
    m_adb.Answer("-s 127.0.0.1:5555 shell getprop ro.product.board", "error: closed\n");
    m_adb.Install();
    auto mgr = Driver();
    mgr->StartScan();
    mgr->RefreshDevices();
    std::map<std::string, std::string> expected = {{"127.0.0.1:5555", ""}, {"S1", "msm8998"}};
    EXPECT_EQ(expected, mgr->StopScanAndCollect());
    EXPECT_EQ((Texts{"devices", "-s S1 shell getprop ro.product.board",
                     "-s 127.0.0.1:5555 shell getprop ro.product.board"}),
              m_adb.CallTexts());
    // A new scan starts from an empty map.
    mgr->StartScan();
    EXPECT_TRUE(mgr->CopyDevices().empty());
}

TEST_F(AdbMgrTest, BoardNameIsTrimmedAndErrorsGiveNothing) {
    const std::pair<std::string, std::string> cases[] = {
        {"sdm660\n", "sdm660"}, {"  sdm660 \r\n", "sdm660"}, {"\n", ""},
        {"\r\n", ""},           {"error: x\nsdm\n", ""},     {"two\nlines\n", "two\nlines"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        FakeAdb adb;
        adb.Answer("-s S1 shell getprop ro.product.board", c.first);
        adb.Install();
        AdbOptions options;
        options.adbPath = adb.Path();
        options.startWatcher = false;
        EXPECT_EQ(c.second, AdbMgr(options).GetBoardName("S1"));
    }
}

// Nox runs and its first port is listed offline: that port is dropped and connected again in the
// same pass, by itself only; the other ports are connected; then the ready devices are read.
TEST_F(AdbMgrTest, PassReconnectsAnOfflineEmulatorPort) {
    testing_support::TempDir proc;
    fs::create_directories(proc / "4242");
    testing_support::WriteFileBytes(proc / "4242" / "cmdline",
                                    Bytes("C:\\Nox\\bin\\NoxVMHandle.exe\0--startvm\0"));
    m_adb.Answer("devices", std::string(kHeading) + "127.0.0.1:62001\toffline\n"
                                                    "127.0.0.1:620010\tdevice\n");
    m_adb.Install();
    auto mgr = Driver(proc.str());
    mgr->StartScan();
    ASSERT_TRUE(mgr->WatchPass());
    EXPECT_EQ((Texts{"devices", "disconnect 127.0.0.1:62001", "connect 127.0.0.1:62001", "devices",
                     "connect 127.0.0.1:62025", "devices", "connect 127.0.0.1:62026", "devices",
                     "-s 127.0.0.1:620010 shell getprop ro.product.board"}),
              m_adb.CallTexts());
}

TEST_F(AdbMgrTest, OnlineEmulatorPortIsLeftAlone) {
    testing_support::TempDir proc;
    fs::create_directories(proc / "7");
    fs::create_symlink("/opt/emu/NemuHeadless.exe", proc / "7" / "exe");
    m_adb.Answer("devices", std::string(kHeading) + "127.0.0.1:7555\tdevice\n");
    m_adb.Install();
    auto mgr = Driver(proc.str());
    mgr->StartScan();
    ASSERT_TRUE(mgr->WatchPass());
    EXPECT_EQ((Texts{"devices", "devices", "-s 127.0.0.1:7555 shell getprop ro.product.board"}),
              m_adb.CallTexts());
}

TEST_F(AdbMgrTest, NoEmulatorWorkOnceScanningStops) {
    testing_support::TempDir proc;
    fs::create_directories(proc / "9");
    testing_support::WriteFileBytes(proc / "9" / "cmdline", Bytes("MEmuHeadless.exe\0"));
    auto mgr = Driver(proc.str());
    // Not scanning: the pass still reads the device list, but connects nothing.
    ASSERT_TRUE(mgr->WatchPass());
    EXPECT_EQ((Texts{"devices"}), m_adb.CallTexts());
}

TEST_F(AdbMgrTest, UnreadableProcessListIsReported) {
    auto mgr = Driver((fs::path(m_emptyProc.str()) / "missing").string());
    mgr->StartScan();
    EXPECT_FALSE(mgr->WatchPass());
    EXPECT_TRUE(m_adb.CallTexts().empty());
}

// A hanging adb is killed (with what it started) and reaped once its limit passes.
TEST_F(AdbMgrTest, TimedOutAdbIsKilledAndReaped) {
    m_adb.Answer("-s S1 forward tcp:10081 tcp:10081", "", 0, 30);
    m_adb.Install();
    auto mgr = Driver();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, mgr->Forward("S1", 10081, 10081));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    std::vector<int> pids = m_adb.SleeperPids();
    ASSERT_EQ(1u, pids.size());
    EXPECT_EQ(-1, kill(pids[0], 0));
    EXPECT_EQ(ESRCH, errno);
}

// While a search is on the watcher rests between passes; with no search it runs no adb.
TEST_F(AdbMgrTest, WatcherRestsBetweenPasses) {
    AdbOptions options;
    options.adbPath = m_adb.Path();
    options.procRoot = m_emptyProc.str();
    options.passPauseMs = 300;
    AdbMgr mgr(options);
    ASSERT_TRUE(testing_support::WaitFor([&] { return mgr.WatcherRounds() >= 2; }, 10000));
    EXPECT_TRUE(m_adb.Calls().empty());
    mgr.StartScan();
    const auto start = std::chrono::steady_clock::now();
    const unsigned scanFrom = mgr.WatcherRounds();
    // Four rounds hold at least three whole passes, and the rests between them.
    ASSERT_TRUE(testing_support::WaitFor([&] { return mgr.WatcherRounds() >= scanFrom + 4; },
                                         20000));
    const auto took = std::chrono::steady_clock::now() - start;
    mgr.StopScan();
    size_t calls = m_adb.Calls().size();
    EXPECT_GE(calls, 3u);
    EXPECT_GE(took, std::chrono::milliseconds(3 * 300)); // back to back they would take no time
    // Two more rounds: the pass under way when it stopped, then idle ones.
    const unsigned stoppedAt = mgr.WatcherRounds();
    ASSERT_TRUE(testing_support::WaitFor([&] { return mgr.WatcherRounds() >= stoppedAt + 2; },
                                         20000));
    EXPECT_LE(m_adb.Calls().size(), calls + 1); // at most the pass under way when it stopped
}

} // namespace
