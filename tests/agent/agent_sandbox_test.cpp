// What a script sent to the stand-in agent can reach: the IDE's side runs packages that try to
// reach the host and sees each refused with its Lua error line.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "agent/core/agent.h"
#include "agent/core/script_sandbox.h"
#include "device/core/dev_client.h"
#include "device/core/script_mgr.h"
#include "tests/agent/agent_run_fixture.h"
#include "tests/agent/qb_builder.h"
#include "tests/device/core/script_events.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

class AgentSandboxTest : public agent_test::AgentRunTest {
protected:
    void SetUp() override {
        // The packages run in folders of their own in work; a folder named like the package
        // there, with links leading out, is not one of them.
        fs::create_directories(m_dir / "outside");
        fs::create_directories(m_dir / "work" / "demo");
        testing_support::WriteFileBytes(m_dir / "outside" / "secret", "secret");
        fs::create_directory_symlink(m_dir / "outside", m_dir / "work" / "demo" / "out");
        fs::create_symlink(m_dir / "outside" / "secret", m_dir / "work" / "demo" / "peek");

        AgentOptions options;
        options.workDir = (m_dir / "work").string();
        ASSERT_NO_FATAL_FAILURE(StartAgent(options));
        Connect();
    }
    // Runs main.lua (with util.lua beside it) as demo.qb; the lines it logged before its end.
    std::vector<ScriptLogLine> Run(const std::string& main) {
        return RunToEnd({{"entry.json", EntryJson("main.lua")},
                         {"脚本/util.lua", "return { name = '工具' }"},
                         {"脚本/main.lua", main}});
    }
    std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }
    // The last run's folder.
    fs::path RunFolder() {
        for (const auto& entry : fs::directory_iterator(m_dir / "work"))
            if (entry.path().filename().string().rfind("run-", 0) == 0)
                return entry.path();
        return {};
    }
};

TEST_F(AgentSandboxTest, CallsThatWouldReachTheHostFailWithTheirErrorLine) {
    const std::string marker = Quoted(m_dir / "marker");
    const std::string secret = Quoted(m_dir / "outside" / "secret");
    const std::string hostname = "'/etc/hostname'";
    struct Case {
        std::string call; // on line 2
        std::string error;
    };
    const std::vector<Case> cases = {
        {"os.execute('touch ' .. " + marker + ")", "attempt to call a nil value (field 'execute')"},
        {"io.popen('touch ' .. " + marker + ")", "attempt to call a nil value (field 'popen')"},
        {"os.remove(" + secret + ")", "attempt to call a nil value (field 'remove')"},
        {"os.rename(" + secret + ", " + marker + ")",
         "attempt to call a nil value (field 'rename')"},
        {"os.exit(3)", "attempt to call a nil value (field 'exit')"},
        {"os.getenv('HOME')", "attempt to call a nil value (field 'getenv')"},
        {"package.loadlib('libc.so.6', 'system')", "attempt to call a nil value (field 'loadlib')"},
        {"debug.sethook()", "attempt to index a nil value (global 'debug')"},
        // The default files come from the run folder too.
        {"io.output(" + marker + ")", (m_dir / "marker").string() + ": Permission denied"},
        {"io.input(" + hostname + ")", "/etc/hostname: Permission denied"},
        {"io.lines(" + hostname + ")", "/etc/hostname: Permission denied"},
        {"package.cpath = '" + (m_dir / "x").string() + "/?.so' require('evil')",
         "module 'evil' not found:\n\tno field package.preload['evil']\n"
         "\tno packed script 'evil'"},
        {"dofile(" + hostname + ")", "cannot open /etc/hostname"},
        {"error((select(2, loadfile(" + hostname + "))))", "cannot open /etc/hostname"},
        {"error((select(2, load(string.dump(function() end)))))",
         "attempt to load a binary chunk (mode is 't')"},
        {"error((select(2, io.open(" + marker + ", 'w'))))",
         (m_dir / "marker").string() + ": Permission denied"},
        {"error((select(2, io.open('../escape', 'w'))))", "../escape: Permission denied"},
        {"error((select(2, io.open('sub/../../escape', 'w'))))",
         "sub/../../escape: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(Run("local here = 1\n" + c.call + "\nprint('went on')\n"),
                  (std::vector<ScriptLogLine>{{2, "脚本/main.lua", c.error}}));
    }
    EXPECT_FALSE(fs::exists(m_dir / "marker"));
    EXPECT_FALSE(fs::exists(m_dir / "work" / "escape"));
    EXPECT_FALSE(fs::exists(m_dir / "outside" / "new"));
    EXPECT_EQ(testing_support::ReadFileBytes(m_dir / "outside" / "secret"), "secret");
    EXPECT_FALSE(fs::exists(m_dir / "work" / "demo" / "demo.qb")); // not a run folder
    // The agent keeps serving.
    EXPECT_EQ(m_client->CheckConnection(), 1);
    EXPECT_EQ(Run("print('still here')"),
              (std::vector<ScriptLogLine>{{0, "脚本/main.lua", "still here"}}));
}

TEST_F(AgentSandboxTest, WhatADeviceScriptNeedsIsThere) {
    EXPECT_EQ(
        Run("local f = assert(io.open('notes.txt', 'w'))\n"
            "f:write('kept') f:close()\n"
            "assert(io.open('more.txt', 'wb')):close()\n"
            "print(io.open('notes.txt'):read('a'), io.type(f))\n"
            "print(require('util').name, dofile('util.lua').name, "
            "loadfile('脚本/util.lua')().name)\n"
            "print(load('return 1 + 1')(), os.date('!%Y', 0), os.time() > 0, type(os.clock()))\n"
            "print(string.format('%d', 7), table.concat({1, 2}, ','), math.max(1, 3), "
            "utf8.char(27700))\n"
            "print(coroutine.wrap(function() coroutine.yield('co') end)())\n"),
        (std::vector<ScriptLogLine>{{0, "脚本/main.lua", "kept\tclosed file"},
                                    {0, "脚本/main.lua", "工具\t工具\t工具"},
                                    {0, "脚本/main.lua", "2\t1970\ttrue\tnumber"},
                                    {0, "脚本/main.lua", "7\t1,2\t3\t水"},
                                    {0, "脚本/main.lua", "co"}}));
    EXPECT_EQ(testing_support::ReadFileBytes(RunFolder() / "notes.txt"), "kept");
    EXPECT_TRUE(fs::exists(RunFolder() / "more.txt"));
}

// Links and ".." in a folder the script opens files in lead nowhere outside it (a run folder
// has no links or subfolders a script could make; this is the wall should one be there).
TEST(AgentSandboxFiles, LinksAndParentsDoNotLeaveTheFolder) {
    testing_support::TempDir dir;
    fs::create_directories(dir / "outside");
    fs::create_directories(dir / "run" / "sub");
    testing_support::WriteFileBytes(dir / "outside" / "secret", "secret");
    fs::create_directory_symlink(dir / "outside", dir / "run" / "out");
    fs::create_symlink(dir / "outside" / "secret", dir / "run" / "peek");
    int folder = open((dir / "run").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    struct Case {
        const char* path;
        const char* mode;
        int error;
    } cases[] = {{"out/new", "w", ENOTDIR},
                 {"peek", "r", ELOOP},
                 {"peek", "w", ELOOP},
                 {"sub/../../escape", "w", EACCES}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        errno = 0;
        EXPECT_EQ(OpenInsideFolder(folder, c.path, c.mode), -1);
        EXPECT_EQ(errno, c.error);
    }
    close(folder);
    EXPECT_FALSE(fs::exists(dir / "outside" / "new"));
    EXPECT_FALSE(fs::exists(dir / "escape"));
    EXPECT_EQ(testing_support::ReadFileBytes(dir / "outside" / "secret"), "secret");
}

TEST_F(AgentSandboxTest, AScriptThatTakesAllMemoryIsStoppedThere) {
    EXPECT_EQ(Run("local t = {}\nwhile true do t[#t + 1] = ('x'):rep(4096) .. #t end\n"),
              (std::vector<ScriptLogLine>{{1, "脚本/main.lua", "not enough memory"}}));
    EXPECT_EQ(Run("print(#('x'):rep(1000))"),
              (std::vector<ScriptLogLine>{{0, "脚本/main.lua", "1000"}}));
}

} // namespace
