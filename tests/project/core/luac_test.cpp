#include "project/core/chunk_source.h"
#include "project/core/luac.h"
#include "protocol/chunk_scramble.h"
#include "tests/project/core/capture_logs.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

using project_test::RecordingLog;

int Compile(const std::string& out, const std::string& in, ILog* log,
            const std::string& displayName) {
    const char* argv[] = {"do", "-o", out.c_str(), in.c_str(), nullptr};
    return LuacMain(argv, log, displayName);
}

// Runs a chunk in a fresh state and returns the global `result` as text.
std::string RunChunk(const std::string& chunk) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    std::string result = "<load failed>";
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=chunk") == LUA_OK) {
        result = "<run failed>";
        if (lua_pcall(L, 0, 0, 0) == LUA_OK) {
            lua_getglobal(L, "result");
            const char* text = lua_tostring(L, -1);
            result = text ? text : "<nil>";
        }
    }
    lua_close(L);
    return result;
}

constexpr char kScript[] = "local t = {}\n"
                           "for i = 1, 3 do t[#t + 1] = i * 2 end\n"
                           "result = table.concat(t, ',') .. ':' .. string.rep('x', 300):len()\n";

} // namespace

TEST(LuacMainTest, WritesTheDeviceFormDeterministically) {
    TempDir dir;
    WriteFileBytes(dir / "tmp.dat", kScript);
    RecordingLog log;
    ASSERT_EQ(Compile((dir / "a.out").string(), (dir / "tmp.dat").string(), &log, "main.lua"), 0);
    ASSERT_EQ(Compile((dir / "b.out").string(), (dir / "tmp.dat").string(), &log, "main.lua"), 0);
    EXPECT_TRUE(log.entries.empty());

    std::string scrambled = ReadFileBytes(dir / "a.out");
    ASSERT_FALSE(scrambled.empty());
    EXPECT_EQ(scrambled, ReadFileBytes(dir / "b.out"));
    EXPECT_EQ(static_cast<unsigned char>(scrambled[0]), 0x1B ^ kChunkMask);

    std::string plain = scrambled;
    UnscrambleChunkBytes(plain.data(), plain.size(), 0);
    EXPECT_EQ(ChunkSizeTWidth(plain), 4);
    std::string reason;
    EXPECT_TRUE(ValidateChunk(plain, &reason)) << reason;

    std::string native;
    ASSERT_TRUE(DecodeDeviceChunk(scrambled, &native, &reason)) << reason;
    EXPECT_EQ(RunChunk(native), "2,4,6:300");
}

TEST(LuacMainTest, StrippingDropsDebugInformation) {
    TempDir dir;
    WriteFileBytes(dir / "tmp.dat", kScript);
    std::string in = (dir / "tmp.dat").string(), full = (dir / "full").string(),
                stripped = (dir / "stripped").string();
    const char* argvFull[] = {"do", "-o", full.c_str(), in.c_str(), nullptr};
    const char* argvStrip[] = {"do", "-s", "-o", stripped.c_str(), in.c_str(), nullptr};
    ASSERT_EQ(LuacMain(argvFull, nullptr, ""), 0);
    ASSERT_EQ(LuacMain(argvStrip, nullptr, ""), 0);
    std::string native, reason;
    ASSERT_TRUE(DecodeDeviceChunk(ReadFileBytes(stripped), &native, &reason)) << reason;
    EXPECT_LT(native.size(), ReadFileBytes(full).size());
    EXPECT_EQ(RunChunk(native), "2,4,6:300");
    // The option does not stick to the next call.
    ASSERT_EQ(LuacMain(argvFull, nullptr, ""), 0);
    std::string again;
    ASSERT_TRUE(DecodeDeviceChunk(ReadFileBytes(full), &again, &reason));
    EXPECT_GT(again.size(), native.size());
}

TEST(LuacMainTest, ReportsOneLoadErrorWithLineFileAndText) {
    struct Case {
        const char* source;
        int line;
        const char* text;
    };
    const Case cases[] = {
        {"x = = 1\n", 1, " unexpected symbol near '='"},
        {"\n\nlocal function f(\n", 4, " <name> or '...' expected near <eof>"},
        {"s = \"%d%s\n", 1, " unfinished string near '\"%d%s'"},
        {"s = 'a:2: b\n", 1, " unfinished string near ''a:2: b'"},
        {"x = '\xD6\xD0\xCE\xC4\n", 1, " unfinished string near ''中文'"}, // GBK source
        {"x = '中文\n", 1, " unfinished string near ''中文'"},             // UTF-8 source
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        WriteFileBytes(dir / "tmp.dat", c.source);
        RecordingLog log;
        std::string out = (dir / "out.dat").string();
        testing::internal::CaptureStderr();
        int result = Compile(out, (dir / "tmp.dat").string(), &log, "sub\\\xD6\xF7.lua");
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 1);
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_EQ(log.entries[0].line, c.line);
        EXPECT_EQ(log.entries[0].file, "sub\\主.lua");
        EXPECT_EQ(log.entries[0].text, c.text);
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_EQ(err, ""); // the sink has the error; the program's terminal hears nothing
    }
    // A display name belongs to its call: the next one without a name reports the file's own.
    RecordingLog log;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Compile((dir / "out.dat").string(), (dir / "tmp.dat").string(), &log, ""), 1);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].file, (dir / "tmp.dat").string());
}

TEST(LuacMainTest, SplitsByTheChunkNameNotByColons) {
    TempDir dir;
    // A folder name with colons and digits, and a path long enough for Lua to shorten it.
    std::string folder = (dir / "a:1:b").string() + std::string(80, 'd');
    std::string in = folder + "/x:2:y.lua";
    WriteFileBytes(in, "\n\n\nreturn return\n");
    RecordingLog log;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Compile((dir / "out").string(), in, &log, ""), 1);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].line, 4);
    EXPECT_EQ(log.entries[0].text, " unexpected symbol near 'return'");
    // Without a display name the file is the name Lua shows for the chunk.
    EXPECT_NE(log.entries[0].file.find("x:2:y.lua"), std::string::npos);
}

TEST(LuacMainTest, MissingInputReportsTheSystemErrorOnLineZero) {
    TempDir dir;
    RecordingLog log;
    testing::internal::CaptureStderr();
    int result = Compile((dir / "out").string(), (dir / "none.lua").string(), &log, "none.lua");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 1);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].line, 0);
    EXPECT_EQ(log.entries[0].file, "none.lua");
    EXPECT_EQ(log.entries[0].text, " No such file or directory");
}

// Without a sink the compiler speaks as luac does, on standard error; with one (the program's
// own compiles) it says it there, once, and nothing reaches the terminal.
TEST(LuacMainTest, UnopenableOutputFailsWithoutAFile) {
    TempDir dir;
    WriteFileBytes(dir / "tmp.dat", kScript);
    std::string out = (dir / "missing" / "out.dat").string();
    const std::string said = "cannot open " + out + ": No such file or directory";
    for (bool withSink : {false, true}) {
        SCOPED_TRACE(withSink);
        RecordingLog log;
        testing::internal::CaptureStderr();
        int result = Compile(out, (dir / "tmp.dat").string(), withSink ? &log : nullptr, "");
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 1);
        EXPECT_FALSE(std::filesystem::exists(out));
        if (withSink) {
            EXPECT_EQ(err, "");
            ASSERT_EQ(log.entries.size(), 1u);
            EXPECT_EQ(log.entries[0].line, 0);
            EXPECT_EQ(log.entries[0].text, said);
        } else {
            EXPECT_EQ(err, "do: " + said + "\n");
            EXPECT_TRUE(log.entries.empty());
        }
    }
}

TEST(LuacMainTest, OddArgumentVectorsEndTheCallWithoutCompiling) {
    struct Case {
        std::vector<const char*> args;
        int result;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"do", "-x", "in.lua"}, 1, "do: unrecognized option '-x'\n"},
        {{"do", "-o"}, 1, "do: '-o' needs argument\n"},
        {{"do", "-o", "out"}, 1, "do: no input files given\n"},
        {{"", "-o", "out"}, 1, "luac: no input files given\n"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = c.args;
        argv.push_back(nullptr);
        testing::internal::CaptureStderr();
        EXPECT_EQ(LuacMain(argv.data(), nullptr, ""), c.result);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
    const char* version[] = {"do", "-v", nullptr};
    testing::internal::CaptureStdout();
    EXPECT_EQ(LuacMain(version, nullptr, ""), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Lua 5.3"), std::string::npos);
}

// Compiles run at once, from files and from memory, each with its own name and options.
TEST(LuacMainTest, ParallelCompilesKeepTheirOwnDisplayNames) {
    TempDir dir;
    constexpr int kThreads = 4, kRounds = 25;
    for (int t = 0; t < kThreads; ++t)
        WriteFileBytes(dir / ("in" + std::to_string(t)), std::string(t + 1, '\n') + "x = = 1\n");
    std::vector<RecordingLog> logs(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string name = "t" + std::to_string(t);
            const std::string source = std::string(t + 1, '\n') + "x = = 1\n";
            for (int r = 0; r < kRounds; ++r) {
                if (t % 2 == 0)
                    Compile((dir / ("out" + std::to_string(t))).string(),
                            (dir / ("in" + std::to_string(t))).string(), &logs[t], name);
                else
                    LuacCompileBuffer(source, "@" + name, name, &logs[t], nullptr);
            }
        });
    }
    testing::internal::CaptureStderr();
    for (auto& thread : threads)
        thread.join();
    testing::internal::GetCapturedStderr();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(logs[t].entries.size(), static_cast<size_t>(kRounds));
        for (const auto& entry : logs[t].entries) {
            EXPECT_EQ(entry.file, "t" + std::to_string(t));
            EXPECT_EQ(entry.line, t + 2);
        }
    }
}

TEST(CheckLuaSyntaxTest, ReportsLineAndMessageOfTheFile) {
    TempDir dir;
    struct Case {
        const char* source;
        bool ok;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"return 1\n", true, -1, "untouched"},
        {"#!/usr/bin/lua\nreturn 1\n", true, -1, "untouched"},
        {"\xEF\xBB\xBFreturn 1\n", true, -1, "untouched"},
        {"\n\nif x then\n", false, 4, " 'end' expected (to close 'if' at line 3) near <eof>"},
        {"s = 'a:b\n", false, 1, " unfinished string near ''a:b'"},
        // The text the device runs: GBK 淺色, whose second byte 0x5C is no escape in UTF-8.
        {"s = '\x9C\x5C\xC9\xAB'\n", true, -1, "untouched"},
        {"x = 1\n-- caf\xE9\n", false, 2,
         " 既不是UTF-8也不是GBK编码(第2行有无法识别的字节0xE9),请存为GBK或UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        WriteFileBytes(dir / "s.lua", c.source);
        int line = -1;
        std::string message = "untouched";
        EXPECT_EQ(CheckLuaSyntax((dir / "s.lua").string(), &line, &message), c.ok);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(message, c.message);
    }
    int line = -1;
    std::string message;
    EXPECT_FALSE(CheckLuaSyntax((dir / "none.lua").string(), &line, &message));
    EXPECT_EQ(line, 0);
    EXPECT_EQ(message, " No such file or directory");
}

TEST(LuacToStringTest, ReadsValuesAsText) {
    lua_State* L = luaL_newstate();
    lua_pushnil(L);
    lua_pushinteger(L, 42);
    lua_pushstring(L, "a%b");
    lua_newtable(L);
    EXPECT_STREQ(LuacToString(L, 1), "null");
    EXPECT_STREQ(LuacToString(L, 2), "42");
    EXPECT_STREQ(LuacToString(L, 3), "a%b");
    EXPECT_EQ(LuacToString(L, 4), nullptr);
    EXPECT_STREQ(LuacToString(L, 9), "null");
    lua_close(L);
}

TEST(SplitCompileErrorTest, StripsOnlyKnownPrefixes) {
    CompileError e;
    EXPECT_TRUE(SplitCompileError("/a:b/x.lua:12: bad: thing", "/a:b/x.lua", "/a:b/x.lua", &e));
    EXPECT_EQ(e.line, 12);
    EXPECT_EQ(e.file, "/a:b/x.lua");
    EXPECT_EQ(e.text, " bad: thing");

    EXPECT_TRUE(SplitCompileError("cannot read /d: Is a directory", "/d", "/d", &e));
    EXPECT_EQ(e.line, 0);
    EXPECT_EQ(e.file, "/d");
    EXPECT_EQ(e.text, " Is a directory");

    EXPECT_FALSE(SplitCompileError("not enough memory", "/x", "/x", &e));
    EXPECT_EQ(e.line, 0);
    EXPECT_EQ(e.file, "");
    EXPECT_EQ(e.text, "not enough memory");

    EXPECT_FALSE(SplitCompileError("/x:abc: y", "/x", "/x", &e)); // no line number
}

namespace {

int DumpWriter(lua_State*, const void* p, size_t n, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(p), n);
    return 0;
}

// A chunk as this process's Lua dumps it (the binary input a project could hold).
std::string NativeChunk(const char* source) {
    lua_State* L = luaL_newstate();
    std::string chunk;
    if (luaL_loadstring(L, source) == LUA_OK)
        lua_dump(L, DumpWriter, &chunk, 0);
    lua_close(L);
    return chunk;
}

} // namespace

// Compiling from memory behaves as compiling the same bytes from a file: the same result, the
// same report, the same chunk but for the name it carries.
TEST(LuacCompileBufferTest, CompilesAsTheFileFormDoes) {
    const std::string cases[] = {
        kScript,
        "\xEF\xBB\xBFresult = 'marked'\n",
        "#!/usr/bin/lua\nresult = 'after an exec line'\n",
        "#!/usr/bin/lua\nx = = 1\n", // the error's line counts the skipped line
        "\xEF\xBB\xBF#comment\n\nx = = 2\n",
        "x = '中文\n",
        "s = \"%d%s\n",
        "",
        "#only a comment line",
        NativeChunk("result = 'precompiled'"),
        "#!/usr/bin/lua\n" + NativeChunk("result = 'precompiled after a line'"),
    };
    TempDir dir;
    std::string in = (dir / "tmp.dat").string(), out = (dir / "out.dat").string();
    for (const std::string& source : cases) {
        SCOPED_TRACE(source);
        WriteFileBytes(in, source);
        std::filesystem::remove(out);
        RecordingLog fileLog, bufferLog;
        testing::internal::CaptureStderr();
        int fileResult = Compile(out, in, &fileLog, "sub\\a.lua");
        std::string fileErr = testing::internal::GetCapturedStderr();
        std::string chunk = "untouched";
        testing::internal::CaptureStderr();
        int bufferResult =
            LuacCompileBuffer(source, "@脚本/sub/a.lua", "sub\\a.lua", &bufferLog, &chunk);
        std::string bufferErr = testing::internal::GetCapturedStderr();
        ASSERT_EQ(bufferResult, fileResult);
        EXPECT_EQ(bufferErr, fileErr);
        ASSERT_EQ(bufferLog.entries.size(), fileLog.entries.size());
        for (size_t i = 0; i < fileLog.entries.size(); ++i) {
            EXPECT_EQ(bufferLog.entries[i].line, fileLog.entries[i].line);
            EXPECT_EQ(bufferLog.entries[i].file, fileLog.entries[i].file);
            EXPECT_EQ(bufferLog.entries[i].text, fileLog.entries[i].text);
        }
        if (fileResult != 0) {
            EXPECT_EQ(chunk, "untouched");
            continue;
        }
        std::string renamed;
        ASSERT_TRUE(RenameDeviceChunk(ReadFileBytes(out), "@脚本/sub/a.lua", &renamed));
        EXPECT_TRUE(chunk == renamed) << "chunks differ";
    }
}

// Without a display name a compile error names the chunk, as it reads on the device.
TEST(LuacCompileBufferTest, ErrorsWithoutADisplayNameNameTheChunk) {
    RecordingLog log;
    testing::internal::CaptureStderr();
    EXPECT_EQ(LuacCompileBuffer("\nreturn return\n", "@脚本/main.lua", "", &log, nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // said once, to the sink
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].line, 2);
    EXPECT_EQ(log.entries[0].file, "脚本/main.lua");
}

// The name a chunk carries, replaced in the device form: short and long names (a long one takes
// the size_t form of the length), nested functions inheriting it; bytes that are no device chunk
// are refused.
TEST(RenameDeviceChunkTest, ReplacesTheSourceEverywhereItShows) {
    std::string device, reason;
    ASSERT_TRUE(EncodeDeviceChunk(NativeChunk("local function f() error('in f') end\n"
                                              "local ok, e = pcall(f) result = e\n"),
                                  &device, &reason))
        << reason;
    for (const std::string& name : {std::string("@插件/a.lua"), "@" + std::string(300, 'n')}) {
        SCOPED_TRACE(name.size());
        std::string renamed, native;
        ASSERT_TRUE(RenameDeviceChunk(device, name, &renamed));
        std::string again;
        ASSERT_TRUE(RenameDeviceChunk(renamed, name, &again));
        EXPECT_EQ(again, renamed);
        ASSERT_TRUE(DecodeDeviceChunk(renamed, &native, &reason)) << reason;
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        ASSERT_EQ(luaL_loadbufferx(L, native.data(), native.size(), "=x", "b"), LUA_OK);
        lua_Debug ar;
        lua_pushvalue(L, -1);
        lua_getinfo(L, ">S", &ar);
        EXPECT_EQ(std::string(ar.source), name);
        lua_close(L);
        if (name.size() < 60) {
            EXPECT_EQ(RunChunk(native), name.substr(1) + ":1: in f");
        }
    }
    std::string out = "untouched";
    for (const std::string& bad :
         {std::string(), std::string("\x1bLua"), device.substr(0, 40), NativeChunk("return 1")})
        EXPECT_FALSE(RenameDeviceChunk(bad, "@x", &out));
    EXPECT_EQ(out, "untouched");
}
