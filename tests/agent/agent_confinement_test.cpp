// Each script runs in a process of its own that the kernel confines: a crafted compiled chunk that
// forges a C function reaches nothing of the host, a stop ends any script, and the agent's
// budgets hold against packages and names sent by whoever reaches it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <lua.hpp>
#include <map>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>
#include <zmq.hpp>

#include "agent/core/agent.h"
#include "agent/core/run_channel.h"
#include "agent/core/run_sandbox.h"
#include "agent/core/script_sandbox.h"
#include "device/core/dev_client.h"
#include "device/core/script_mgr.h"
#include "protocol/chunk_scramble.h"
#include "protocol/frame.h"
#include "tests/agent/agent_run_fixture.h"
#include "tests/agent/qb_builder.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// A Lua 5.3 chunk from luac5.3 in which os.time's register is turned into another C function of
// the Lua library: a numeric for loop's step, run without its preparation, adds to the function
// pointer as to a float and leaves the type alone. The call then reaches `target` with the
// arguments given. Lua does not verify compiled chunks, so nothing inside the interpreter stops
// this; only the process's confinement can.
class ForgedChunk {
public:
    // target: "execute" (os.execute), "open" (io.open, unconfined) or "loadlib"
    // (package.loadlib). prologue: statements before, declaring no locals.
    static std::string Build(const fs::path& folder, const std::string& target,
                             const std::string& arguments, const std::string& prologue = "") {
        std::string source = prologue +
                             "local f = os.time\n"
                             "local limit = 1.5\n"
                             "local step = 0.25\n"
                             "local pad = false\n"
                             "local a, b = f(" +
                             arguments +
                             ")\n"
                             "error('forged call: ' .. tostring(a) .. ' ' .. tostring(b), 0)\n";
        testing_support::WriteFileBytes(folder / "forged.lua", source);
        std::string command = "luac5.3 -o '" + (folder / "forged.luac").string() + "' '" +
                              (folder / "forged.lua").string() + "'";
        if (std::system(command.c_str()) != 0)
            return "";
        std::string chunk = testing_support::ReadFileBytes(folder / "forged.luac");
        int64_t delta = Address(target) - Address("time");
        // local pad = false (LOADBOOL 3 0 0) becomes FORLOOP 0 with a jump of 0.
        const uint32_t padLoad = 3 | 3u << 6;
        const uint32_t forLoop = 39 | 131071u << 14;
        if (!ReplaceInstruction(&chunk, padLoad, forLoop) ||
            !ReplaceFloat(&chunk, 0.25, Denormal(delta)) ||
            !ReplaceFloat(&chunk, 1.5, delta < 0 ? -1.5 : 1.5))
            return "";
        return chunk;
    }

private:
    // The C function behind os.<name> or io.<name> in this process; the Lua library is the same
    // shared object in the script's process, so the distance between two functions is too.
    static int64_t Address(const std::string& name) {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        lua_getglobal(L, name == "open" ? "io" : name == "loadlib" ? "package" : "os");
        lua_getfield(L, -1, name.c_str());
        auto address = int64_t(reinterpret_cast<intptr_t>(lua_tocfunction(L, -1)));
        lua_close(L);
        return address;
    }
    // The float whose bits, added to a pointer's bits read as a float, give delta more.
    static double Denormal(int64_t delta) {
        uint64_t bits = uint64_t(delta < 0 ? -delta : delta) | (delta < 0 ? 1ull << 63 : 0);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    static bool ReplaceFloat(std::string* chunk, double from, double to) {
        std::string pattern(1, '\x03'), replacement(1, '\x03');
        pattern.append(reinterpret_cast<const char*>(&from), sizeof from);
        replacement.append(reinterpret_cast<const char*>(&to), sizeof to);
        size_t at = chunk->find(pattern);
        if (at == std::string::npos)
            return false;
        chunk->replace(at, pattern.size(), replacement);
        return true;
    }
    // In the main function's code: after the 33-byte header, the upvalue count, the source name,
    // two line numbers, three bytes and the instruction count.
    static bool ReplaceInstruction(std::string* chunk, uint32_t from, uint32_t to) {
        size_t at = 34;
        if (chunk->size() < at + 1)
            return false;
        size_t nameSize = uint8_t((*chunk)[at++]);
        if (nameSize == 0xFF) {
            uint64_t longSize;
            std::memcpy(&longSize, chunk->data() + at, sizeof longSize);
            at += sizeof longSize;
            nameSize = size_t(longSize);
        }
        at += (nameSize ? nameSize - 1 : 0) + 4 + 4 + 3;
        uint32_t count;
        std::memcpy(&count, chunk->data() + at, sizeof count);
        at += 4;
        for (uint32_t i = 0; i < count && at + 4 <= chunk->size(); ++i, at += 4) {
            uint32_t instruction;
            std::memcpy(&instruction, chunk->data() + at, sizeof instruction);
            if (instruction == from) {
                std::memcpy(chunk->data() + at, &to, sizeof to);
                return true;
            }
        }
        return false;
    }
};

// A package whose index names main.lua and whose other entries each unpack to `bytes` zeros,
// all sharing one deflated stream.
std::string ZipOfZeros(int entries, uint32_t bytes) {
    z_stream z{};
    deflateInit2(&z, 1, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string zeros(1 << 20, '\0'), deflated;
    char out[1 << 16];
    for (uint32_t done = 0; done < bytes; done += uint32_t(zeros.size())) {
        z.next_in = reinterpret_cast<Bytef*>(zeros.data());
        z.avail_in = uInt(zeros.size());
        int flush = done + zeros.size() >= bytes ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            deflate(&z, flush);
            deflated.append(out, sizeof out - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    uint32_t crc = crc32(0, nullptr, 0);
    for (uint32_t done = 0; done < bytes; done += uint32_t(zeros.size()))
        crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), uInt(zeros.size()));

    auto word = [](std::string* s, uint32_t v, int size) {
        for (int i = 0; i < size; ++i)
            s->push_back(i < 4 ? char(v >> (8 * i)) : 0);
    };
    struct Entry {
        std::string name, data;
        uint16_t method;
        uint32_t crc, size;
    };
    std::string index = EntryJson("main.lua"), script = "print(1)";
    std::vector<Entry> list = {
        {"entry.json", index, 0,
         uint32_t(crc32(0, reinterpret_cast<const Bytef*>(index.data()), uInt(index.size()))),
         uint32_t(index.size())},
        {"脚本/main.lua", script, 0,
         uint32_t(crc32(0, reinterpret_cast<const Bytef*>(script.data()), uInt(script.size()))),
         uint32_t(script.size())}};
    for (int i = 0; i < entries; ++i)
        list.push_back({"资源/zero" + std::to_string(i), deflated, 8, crc, bytes});
    std::string zip, directory;
    for (const Entry& e : list) {
        uint32_t offset = uint32_t(zip.size());
        for (std::string* s : {&zip, &directory}) {
            bool central = s == &directory;
            word(s, central ? 0x02014b50 : 0x04034b50, 4);
            if (central)
                word(s, 20, 2); // made by
            word(s, 20, 2);     // needed
            word(s, 0x0800, 2); // UTF-8 names
            word(s, e.method, 2);
            word(s, 0, 4); // time and date
            word(s, e.crc, 4);
            word(s, uint32_t(e.data.size()), 4);
            word(s, e.size, 4);
            word(s, uint32_t(e.name.size()), 2);
            word(s, 0, 2); // extra
            if (central) {
                word(s, 0, 2 + 2 + 2 + 4); // comment, disk, internal and external attributes
                word(s, offset, 4);
            }
            *s += e.name;
        }
        zip += e.data;
    }
    uint32_t directoryAt = uint32_t(zip.size());
    zip += directory;
    word(&zip, 0x06054b50, 4);
    word(&zip, 0, 4);
    word(&zip, uint32_t(list.size()), 2);
    word(&zip, uint32_t(list.size()), 2);
    word(&zip, uint32_t(directory.size()), 4);
    word(&zip, directoryAt, 4);
    word(&zip, 0, 2);
    return zip;
}

// Runs a native chunk in this process with only the interpreter's sandbox around it.
std::string RunUnconfined(const std::string& chunk) {
    lua_State* L = luaL_newstate();
    OpenSandboxLibraries(L, -1);
    std::string result = "loaded";
    if (luaL_loadbufferx(L, chunk.data(), chunk.size(), "=forged", "b") != LUA_OK ||
        lua_pcall(L, 0, 0, 0) != LUA_OK)
        result = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
    lua_close(L);
    return result;
}

class AgentConfinementTest : public agent_test::AgentRunTest {
protected:
    void StartWith(ConfinementSwitches confine) {
        AgentOptions options;
        options.workDir = (m_dir / "work").string();
        options.logPath = (m_dir / "agent.log").string();
        options.confine = confine;
        fs::create_directories(m_dir / "work");
        ASSERT_NO_FATAL_FAILURE(StartAgent(options));
        Connect();
        RunToEnd(""); // the manager now hands lines to m_events
    }
    // Runs main.lua as demo.qb and waits for its end; the lines before "exit_script".
    std::vector<ScriptLogLine> RunToEnd(const std::string& main) {
        ClearLines();
        AgentRunTest::Run({{"entry.json", EntryJson("main.lua")}, {"脚本/main.lua", main}});
        bool ended = WaitForExit();
        EXPECT_TRUE(ended);
        auto lines = m_events.Read([](auto& e) { return e.lines; });
        if (ended)
            lines.pop_back();
        return lines;
    }
    bool LineSays(const std::string& text) {
        return m_events.Read([&](auto& e) {
            for (const ScriptLogLine& l : e.lines)
                if (l.text.find(text) != std::string::npos)
                    return true;
            return false;
        });
    }
    // The agent still answers and runs the next script.
    void ExpectServing() {
        EXPECT_EQ(m_client->CheckConnection(), 1);
        EXPECT_EQ(RunToEnd("print('next run')"),
                  (std::vector<ScriptLogLine>{{0, "脚本/main.lua", "next run"}}));
    }
};

TEST_F(AgentConfinementTest, ForgedChunkReachesNothingOfTheHost) {
    struct Case {
        const char* walls;
        ConfinementSwitches confine;
        const char* confinedBy; // named in the agent's log
    };
    ConfinementSwitches all, mounts, noFilter;
    mounts.landlock = false;
    noFilter.seccomp = false;
    const std::vector<Case> walls = {{"every wall", all, "Landlock"},
                                     {"the sandbox without Landlock", mounts, "bubblewrap"},
                                     {"no system-call filter", noFilter, "Landlock"}};
    for (const Case& c : walls) {
        SCOPED_TRACE(c.walls);
        ASSERT_NO_FATAL_FAILURE(StartWith(c.confine));
        for (const char* target : {"execute", "open"}) {
            SCOPED_TRACE(target);
            fs::path marker = m_dir / (std::string("marker-") + target);
            std::string arguments = std::string(target) == "execute"
                                        ? "\"touch '" + marker.string() + "'\""
                                        : "'" + marker.string() + "', 'w'";
            std::string chunk = ForgedChunk::Build(m_dir.path(), target, arguments);
            ASSERT_FALSE(chunk.empty()) << "luac5.3 output could not be patched";
            // Unconfined, the chunk does reach the host.
            RunUnconfined(chunk);
            ASSERT_TRUE(Eventually([&] { return fs::exists(marker); }));
            fs::remove(marker);

            std::string device, error;
            ASSERT_TRUE(EncodeDeviceChunk(chunk, &device, &error)) << error;
            auto lines = RunToEnd(device);
            EXPECT_FALSE(fs::exists(marker));
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].text.rfind("forged call: nil ", 0), 0u) << lines[0].text;
            ExpectServing();
        }
        std::string log = testing_support::ReadFileBytes(m_dir / "agent.log");
        EXPECT_NE(log.find(std::string("run: confined by ")), std::string::npos) << log;
        EXPECT_NE(log.find(c.confinedBy), std::string::npos) << log;
        TearDown();
    }
}

// A Lua string literal holding bytes.
std::string LuaBytes(const std::string& bytes) {
    std::string literal = "'";
    char escape[8];
    for (unsigned char c : bytes) {
        std::snprintf(escape, sizeof escape, "\\%03u", unsigned(c));
        literal += escape;
    }
    return literal + "'";
}

// probe.txt of the probe library: "name=result" lines.
std::map<std::string, std::string> ProbeResults(const std::string& text) {
    std::map<std::string, std::string> results;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        size_t equals = line.find('=');
        results[line.substr(0, equals)] =
            equals == std::string::npos ? "" : line.substr(equals + 1);
    }
    return results;
}

// The attack from inside: a forged chunk writes a native library into its run folder and loads it
// through the C function behind package.loadlib. Whatever the library tries beyond the process
// fails, with and without the walls the runner puts up itself inside the sandbox.
TEST_F(AgentConfinementTest, NativeCodeInTheRunReachesNothingBeyondIt) {
    struct Case {
        const char* walls;
        ConfinementSwitches confine;
    };
    ConfinementSwitches all, sandboxAlone;
    sandboxAlone.landlock = false;
    sandboxAlone.seccomp = false;
    const std::vector<Case> walls = {
        {"every wall", all}, {"the sandbox alone (no Landlock, no inner filter)", sandboxAlone}};
    std::string library = testing_support::ReadFileBytes(QUOBIN_SANDBOX_PROBE_LIB);
    ASSERT_FALSE(library.empty());
    const char* home = std::getenv("HOME");
    const std::string bus = "/run/user/" + std::to_string(getuid()) + "/bus";
    for (const Case& c : walls) {
        SCOPED_TRACE(c.walls);
        ASSERT_NO_FATAL_FAILURE(StartWith(c.confine));
        fs::path outside = m_dir / "outside.txt";
        testing_support::WriteFileBytes(outside, "mine");
        fs::permissions(outside, fs::perms::owner_read | fs::perms::owner_write);
        rlimit sizeBefore{};
        getrlimit(RLIMIT_FSIZE, &sizeBefore);
        errno = 0;
        int niceBefore = getpriority(PRIO_PROCESS, 0);

        std::string paths =
            "home=" + std::string(home ? home : "/root") + "\noutside=" + outside.string() +
            "\nagent=" + std::to_string(getpid()) + "\nx11=/tmp/.X11-unix\nbus=" + bus + "\n";
        std::string prologue = "io.open('probe.so', 'wb'):write(" + LuaBytes(library) +
                               "):close()\n"
                               "io.open('paths.txt', 'w'):write(" +
                               LuaBytes(paths) + "):close()\n";
        std::string chunk =
            ForgedChunk::Build(m_dir.path(), "loadlib", "'./probe.so', '*'", prologue);
        ASSERT_FALSE(chunk.empty()) << "luac5.3 output could not be patched";
        std::string device, error;
        ASSERT_TRUE(EncodeDeviceChunk(chunk, &device, &error)) << error;
        auto lines = RunToEnd(device);
        // The library's last try, a call no script has business with, ended the process.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, "脚本进程异常结束(信号 " + std::to_string(SIGSYS) + ")");

        fs::path folder;
        for (const auto& entry : fs::directory_iterator(m_dir / "work"))
            if (fs::exists(entry.path() / "probe.txt"))
                folder = entry.path();
        ASSERT_FALSE(folder.empty()) << "the library did not run";
        std::string text = testing_support::ReadFileBytes(folder / "probe.txt");
        auto results = ProbeResults(text);
        EXPECT_EQ(results.count("killed-next"), 1u) << text;
        const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
            {"chmod-outside", {"ENOENT", "EPERM"}},
            {"chmod-own", {"EPERM"}},
            {"chown-own", {"EPERM"}},
            {"utimensat-own", {"EPERM"}},
            {"setxattr-own", {"EPERM"}},
            {"stat-home", {"ENOENT"}},
            {"stat-outside", {"ENOENT"}},
            {"stat-x11", {"ENOENT"}},
            {"stat-bus", {"ENOENT"}},
            {"other-processes", {"0"}},
            {"kill-agent", {"EPERM", "ESRCH"}},
            {"prlimit-agent", {"EPERM"}},
            {"prlimit-pid1", {"EPERM"}},
            {"setpriority-agent", {"EPERM"}},
            {"sched-agent", {"EPERM"}},
            {"socket", {"EPERM"}},
            {"memfd", {"EPERM"}},
            {"inotify", {"EPERM"}},
            {"fanotify", {"EPERM"}},
            {"pdeathsig-clear", {"EPERM"}},
            {"unshare-user", {"EPERM"}},
            {"ioctl-tcgets", {"EPERM", "ENOTTY"}},
            {"write-root", {"EROFS", "EACCES", "EPERM"}},
            {"write-dev-shm", {"EROFS", "EACCES", "EPERM"}},
            {"fill", {"ENOSPC"}}};
        for (const auto& [name, allowed] : expected) {
            SCOPED_TRACE(name);
            ASSERT_EQ(results.count(name), 1u) << text;
            EXPECT_NE(std::find(allowed.begin(), allowed.end(), results[name]), allowed.end())
                << name << "=" << results[name];
        }
        EXPECT_LE(std::stol(results["fill-mib"]), long(kRunFolderBytes >> 20));
        // Nothing of the host changed.
        EXPECT_EQ(fs::status(outside).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        rlimit sizeAfter{};
        getrlimit(RLIMIT_FSIZE, &sizeAfter);
        EXPECT_EQ(sizeAfter.rlim_cur, sizeBefore.rlim_cur);
        EXPECT_EQ(getpriority(PRIO_PROCESS, 0), niceBefore);
        ExpectServing();
        TearDown();
    }
}

TEST_F(AgentConfinementTest, StopEndsEveryScriptAndTheNextRunStarts) {
    ASSERT_NO_FATAL_FAILURE(StartWith({}));
    const std::string loop = "while true do end";
    const std::vector<std::string> scripts = {
        // finalisers run no hooks
        "setmetatable({}, {__gc = function() " + loop +
            " end})\nprint('started')\n"
            "collectgarbage()",
        "setmetatable({}, {__gc = function() " + loop + " end})\nprint('started')",
        // long calls into C
        "print('started')\n"
        "table.move(setmetatable({}, {__index = rawlen}), 1, 1 << 40, 1, {})",
        "print('started')\n"
        "string.find(string.rep('a', 30000), string.rep('a*', 30) .. 'b')",
        // a script that catches the stop
        "print('started')\nwhile true do pcall(function() " + loop + " end) end",
        // lines far beyond what a line may carry
        "local s = string.rep('x', 50 << 20)\nprint('started')\nwhile true do print(s) end",
    };
    for (const std::string& script : scripts) {
        SCOPED_TRACE(script);
        ClearLines();
        Run({{"entry.json", EntryJson("main.lua")}, {"脚本/main.lua", script}});
        ASSERT_TRUE(m_events.WaitFor(
            [](auto& e) { return !e.lines.empty() && e.lines.front().text == "started"; }));
        // 1: ended within the agent's bound for an answer to a stop.
        EXPECT_EQ(m_client->StopScript(), 1);
        ASSERT_TRUE(WaitForExitLine());
        auto lines = m_events.Read([](auto& e) { return e.lines; });
        for (const ScriptLogLine& line : lines)
            EXPECT_LE(line.text.size(), kMaxLogLineBytes);
        m_manager->OnScriptEnd();
        ExpectServing();
    }
}

TEST_F(AgentConfinementTest, PackagesBeyondTheBudgetAreRefusedWithALine) {
    ASSERT_NO_FATAL_FAILURE(StartWith({}));
    // Sixteen entries of 256 MiB each, every one within the bound on a single entry; nothing
    // is unpacked to find out.
    testing_support::WriteFileBytes(m_dir / "bomb.qb", ZipOfZeros(16, 256u << 20));
    ClearLines();
    EXPECT_EQ(m_client->SendFile(DEV_CMD_RUN_SCRIPT, "bomb.qb", (m_dir / "bomb.qb").c_str()), 0);
    EXPECT_TRUE(m_events.WaitFor([](auto& e) { return !e.lines.empty(); }));
    EXPECT_TRUE(LineSays("程序包解压后超过 128 MiB"))
        << m_events.Read([](auto& e) { return e.lines.front().text; });
    ExpectServing();
}

// With no one taking the lines, the queue fills; past it, lines are dropped and one line says
// how many, before the script's last line and its end.
TEST(AgentLogQueue, LinesPastTheBoundAreDroppedAndCounted) {
    testing_support::TempDir dir;
    AgentOptions options;
    options.cmdPort = options.eventPort = 0;
    options.workDir = dir.str();
    Agent agent(options);
    std::string error;
    ASSERT_TRUE(agent.Start(&error)) << error;
    zmq::context_t context(1);
    zmq::socket_t commands(context, zmq::socket_type::req);
    commands.set(zmq::sockopt::linger, 0);
    commands.connect("tcp://127.0.0.1:" + std::to_string(agent.CommandPort()));
    RequestBuilder run(DEV_CMD_RUN_SCRIPT);
    run.StartPayload();
    run.AddText("flood.qb");
    run.AddText(BuildQb({{"entry.json", EntryJson("main.lua")},
                         {"脚本/main.lua", "for i = 1, 20000 do print(i) end"}}));
    commands.send(zmq::buffer(run.bytes()), zmq::send_flags::none);
    zmq::message_t started;
    ASSERT_TRUE(commands.recv(started));
    ASSERT_TRUE(agent.WaitScriptEnded(30000));

    // Now a peer takes what was kept.
    zmq::socket_t events(context, zmq::socket_type::rep);
    events.set(zmq::sockopt::linger, 0);
    events.set(zmq::sockopt::rcvtimeo, 10000);
    events.connect("tcp://127.0.0.1:" + std::to_string(agent.EventPort()));
    std::vector<std::string> texts;
    for (;;) {
        zmq::message_t message;
        ASSERT_TRUE(events.recv(message));
        events.send(zmq::buffer(std::vector<uint8_t>(kAckSize, 0)), zmq::send_flags::none);
        const auto* bytes = static_cast<const uint8_t*>(message.data());
        if (message.size() == 0 || bytes[0] == DEV_MSG_SCRIPT_END)
            break;
        FrameReader reader(bytes + 1, int(message.size() - 1));
        int line = 0, length = 0;
        reader.ReadInt(&line);
        reader.ReadField(&length);
        const uint8_t* text = reader.ReadField(&length);
        texts.emplace_back(reinterpret_cast<const char*>(text), size_t(length));
    }
    ASSERT_EQ(texts.size(), 8192u + 2);
    for (size_t i = 0; i < 8192; ++i)
        ASSERT_EQ(texts[i], std::to_string(i + 1));
    EXPECT_EQ(texts[8192], "已丢弃 11808 行输出");
    EXPECT_EQ(texts[8193], "exit_script");
}

TEST_F(AgentConfinementTest, ArchiveNamesOtherThanPlainOnesAreRefused) {
    ASSERT_NO_FATAL_FAILURE(StartWith({}));
    std::string qb =
        BuildQb({{"entry.json", EntryJson("main.lua")}, {"脚本/main.lua", "print('ran')"}});
    testing_support::WriteFileBytes(m_dir / "package", qb);
    for (const char* name : {"../x.qb", ".profile", ".hidden.qb", "a/b.qb", "x.lua", ".qb",
                             "two..dots.qb", "tab\there.qb"}) {
        SCOPED_TRACE(name);
        ClearLines();
        EXPECT_EQ(m_client->SendFile(DEV_CMD_RUN_SCRIPT, name, (m_dir / "package").c_str()), 0);
        EXPECT_TRUE(m_events.WaitFor([](auto& e) { return !e.lines.empty(); }));
        EXPECT_TRUE(LineSays("程序包名须是以 .qb 结尾的普通文件名"));
        EXPECT_FALSE(LineSays("ran"));
    }
    EXPECT_FALSE(fs::exists(m_dir / "x.qb"));
    EXPECT_FALSE(fs::exists(m_dir / "work" / ".profile"));
    // Only the run folder of the first package.
    std::vector<fs::path> folders(fs::directory_iterator(m_dir / "work"), {});
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].filename().string().rfind("run-", 0), 0u);
    // A plain name runs, its archive in a new folder of its own.
    ClearLines();
    EXPECT_EQ(m_client->SendFile(DEV_CMD_RUN_SCRIPT, "示例.qb", (m_dir / "package").c_str()), 1);
    ASSERT_TRUE(WaitForExitLine());
    EXPECT_TRUE(LineSays("ran"));
    std::vector<fs::path> now(fs::directory_iterator(m_dir / "work"), {});
    ASSERT_EQ(now.size(), 2u); // the first package's last run folder stays for its settings
    fs::path fresh = now[0] == folders[0] ? now[1] : now[0];
    EXPECT_EQ(fresh.filename().string().rfind("run-", 0), 0u);
    EXPECT_EQ(testing_support::ReadFileBytes(fresh / "示例.qb"), qb);
}

} // namespace
