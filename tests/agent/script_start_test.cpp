// A run counts as started once bwrap has made the sandbox's process; what follows (the mounts,
// the runner's start) is seen by the reader. A runner that never starts must still end the run
// with one line saying why, and a stop that comes before the runner has started must end it.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "agent/core/run_sandbox.h"
#include "agent/core/script_process.h"
#include "device/core/dev_client.h"
#include "protocol/frame.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// What a ScriptProcess hands on: its lines' texts, "END" for the end message.
class Recorder {
public:
    ScriptOutput Output() {
        ScriptOutput output;
        output.offer = [this](std::vector<uint8_t> message, int, const std::atomic<bool>*) {
            Take(message);
            return true;
        };
        output.force = [this](std::vector<uint8_t> message) { Take(message); };
        output.log = [](const std::string&) {};
        return output;
    }
    // Everything up to the end message, or what came within ms.
    std::vector<std::string> UntilEnd(int ms) {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait_for(hold, std::chrono::milliseconds(ms),
                           [&] { return !m_texts.empty() && m_texts.back() == "END"; });
        return m_texts;
    }

private:
    void Take(const std::vector<uint8_t>& message) {
        std::string text = "END";
        if (!message.empty() && message[0] != DEV_MSG_SCRIPT_END) {
            FrameReader reader(message.data() + 1, int(message.size() - 1));
            int line = 0, length = 0;
            reader.ReadInt(&line);
            reader.ReadField(&length);
            const uint8_t* bytes = reader.ReadField(&length);
            text.assign(reinterpret_cast<const char*>(bytes), size_t(length));
        }
        std::lock_guard<std::mutex> hold(m_lock);
        m_texts.push_back(text);
        m_changed.notify_all();
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_texts;
};

// Whether a process of this machine has the text in its command line.
bool ProcessWith(const std::string& text) {
    DIR* proc = opendir("/proc");
    bool found = false;
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        std::string line = testing_support::ReadFileBytes(fs::path("/proc") / entry->d_name /
                                                          "cmdline");
        for (char& c : line)
            c = c ? c : ' ';
        found |= line.find(text) != std::string::npos;
    }
    if (proc)
        closedir(proc);
    return found;
}

class ScriptStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_launch.bubblewrap = FindBubblewrap("");
        ASSERT_FALSE(m_launch.bubblewrap.empty()) << "bwrap is needed (Debian package bubblewrap)";
        std::string error;
        ASSERT_TRUE(BuildRunFilter(&m_launch.filter, &error)) << error;
        fs::create_directories(m_dir / "run");
        testing_support::WriteFileBytes(m_dir / "run" / "demo.qb", "not read");
        m_folder = open((m_dir / "run").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(m_folder, 0);
        m_launch.runFolderFd = m_folder;
        m_launch.runFolder = (m_dir / "run").string();
        m_launch.archiveName = "demo.qb";
        m_launch.entry = "main.lua";
    }
    void TearDown() override {
        if (m_folder >= 0)
            close(m_folder);
    }
    // A runner of the test's own: a shell script.
    std::string Runner(const std::string& name, const std::string& body) {
        fs::path path = m_dir / name;
        testing_support::WriteFileBytes(path, "#!/bin/sh\n" + body + "\n");
        chmod(path.c_str(), 0755);
        return path.string();
    }

    testing_support::TempDir m_dir;
    ScriptLaunch m_launch;
    int m_folder = -1;
};

TEST_F(ScriptStartTest, ARunnerThatDoesNotStartEndsTheRunWithOneLineSayingWhy) {
    struct Case {
        const char* what;
        std::string program;
        std::string said; // in the line, after the sandbox's refusal
    };
    const std::vector<Case> cases = {
        {"bwrap cannot bind the runner", (m_dir / "missing-runner").string(),
         (m_dir / "missing-runner").string()},
        {"the runner ends before its start", Runner("quits", "exit 7"),
         "ended before it started"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder recorder;
        ScriptProcess process(recorder.Output());
        m_launch.program = c.program;
        std::string error, failure;
        ASSERT_TRUE(process.Start(m_launch, &error, &failure)) << error;
        std::vector<std::string> texts = recorder.UntilEnd(20000);
        ASSERT_EQ(texts.size(), 3u) << ::testing::PrintToString(texts);
        EXPECT_EQ(texts[0].rfind("替身设备无法运行脚本：bubblewrap 无法建立沙箱(", 0), 0u)
            << texts[0];
        EXPECT_NE(texts[0].find(c.said), std::string::npos) << texts[0];
        EXPECT_EQ(texts[1], "exit_script");
        EXPECT_EQ(texts[2], "END");
        EXPECT_TRUE(process.WaitEnded(20000));
        EXPECT_FALSE(process.Busy());
    }
}

TEST_F(ScriptStartTest, AStopBeforeTheRunnerHasStartedEndsTheSandbox) {
    // Never writes its start byte; its sleep is found by its length, which no other test's
    // process (of this build or another one run at the same time) shares.
    const std::string sleep =
        "sleep 600." + std::to_string(getpid()) +
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    m_launch.program = Runner("hangs", "exec " + sleep);
    Recorder recorder;
    ScriptProcess process(recorder.Output());
    std::string error, failure;
    ASSERT_TRUE(process.Start(m_launch, &error, &failure)) << error;
    ASSERT_TRUE(testing_support::WaitFor([&] { return ProcessWith(sleep); }, 20000));
    // Well before the reader would give up waiting for the start.
    EXPECT_TRUE(process.Stop(5000));
    EXPECT_EQ(recorder.UntilEnd(20000), (std::vector<std::string>{"exit_script", "END"}));
    EXPECT_FALSE(ProcessWith(sleep));
}

} // namespace
