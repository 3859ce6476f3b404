#include <gtest/gtest.h>

#include <filesystem>

#include "device/core/adb_emulators.h"
#include "device/core/adb_output.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

template <size_t N> std::string Bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

class FakeProc {
public:
    void Process(const std::string& pid, const std::string& cmdline, const std::string& exe = "") {
        fs::create_directories(m_root / pid);
        if (!cmdline.empty()) {
            testing_support::WriteFileBytes(m_root / pid / "cmdline", cmdline);
        }
        if (!exe.empty()) {
            fs::create_symlink(exe, m_root / pid / "exe");
        }
    }
    std::string Root() const { return m_root.str(); }

private:
    testing_support::TempDir m_root;
};

TEST(AdbEmulatorsTest, RecognisesEmulatorsByExecutableName) {
    FakeProc proc;
    proc.Process("300", Bytes("C:\\Program Files\\Nox\\bin\\NoxVMHandle.exe\0-x\0"));
    proc.Process("20", "", "/opt/memu/MEmuHeadless.exe (deleted)");
    proc.Process("1000", Bytes("/usr/bin/qemu-system-i386\0")); // not the table's name
    proc.Process("5", Bytes("noxvmhandle.exe\0"));              // case differs
    proc.Process("6", Bytes("HD-Player.exe.bak\0"));            // longer name
    proc.Process("7", "");                                      // kernel thread: no names
    proc.Process("self", Bytes("TBoxHeadless.exe\0"));          // not a process folder
    proc.Process("4", Bytes("wine\0"), "/opt/bluestacks/HD-Player.exe");
    std::vector<std::vector<int>> found;
    ASSERT_TRUE(FindRunningEmulators(proc.Root(), DefaultEmulatorTable(), &found));
    // In ascending process order: HD-Player (4), MEmu (20), Nox (300).
    EXPECT_EQ((std::vector<std::vector<int>>{{5555}, {21503, 21513, 21523}, {62001, 62025, 62026}}),
              found);
}

TEST(AdbEmulatorsTest, UnreadableRootIsAFailure) {
    std::vector<std::vector<int>> found = {{1}};
    EXPECT_FALSE(FindRunningEmulators("/nonexistent/proc", DefaultEmulatorTable(), &found));
    EXPECT_TRUE(found.empty());
}

TEST(AdbEmulatorsTest, TableHoldsTheKnownEmulatorsInOrder) {
    const EmulatorTable& table = DefaultEmulatorTable();
    ASSERT_EQ(6u, table.size());
    EXPECT_EQ("qemu-system-i386.exe", table[0].first);
    EXPECT_EQ((std::vector<int>{5555, 5556}), table[1].second);
    EXPECT_EQ("NoxVMHandle.exe", table[2].first);
    EXPECT_EQ((std::vector<int>{7555}), table[3].second);
    EXPECT_EQ("HD-Player.exe", table[5].first);
}

TEST(AdbOutputTest, SplitsLinesAndDropsAnUnfinishedOne) {
    EXPECT_EQ((std::vector<std::string>{"a", "", "b"}), SplitAdbLines("a\r\n\nb\r\nc"));
    EXPECT_TRUE(SplitAdbLines("no line break").empty());
}

TEST(AdbOutputTest, ReadyDevicesEndInTabDevice) {
    EXPECT_EQ((std::vector<std::string>{"S1"}),
              ParseReadyDevices("List of devices attached\nS1\tdevice\nS2\toffline\n"));
    EXPECT_TRUE(ParseReadyDevices("List of devices attached\nS1\tdevice").empty());
    EXPECT_TRUE(ParseReadyDevices("List of devices attached\n\n").empty());
    EXPECT_EQ((std::vector<std::string>{"emulator-5554"}),
              ParseReadyDevices("* daemon started successfully\nList of devices attached\n"
                                "emulator-5554\tdevice\r\n"));
}

TEST(AdbOutputTest, PortStatesMatchTheWholeSerial) {
    const std::string out = "List of devices attached\n127.0.0.1:5555\toffline\n"
                            "127.0.0.1:55550\tdevice\n127.0.0.1:5555\tdevice\n";
    EXPECT_EQ((std::vector<AdbPortState>{AdbPortState::Offline, AdbPortState::Ready}),
              ParsePortStates(out, 5555));
    EXPECT_EQ((std::vector<AdbPortState>{AdbPortState::Ready}), ParsePortStates(out, 55550));
    EXPECT_TRUE(ParsePortStates(out, 555).empty());
}

} // namespace
