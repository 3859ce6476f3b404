#include "project/core/plugin_gen.h"

#include "base/gbk.h"
#include "project/core/luac.h"
#include "project/core/plugin_file.h"
#include "protocol/chunk_scramble.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

TEST(PluginGenTest, PathsOfThePluginFile) {
    TempDir dir;
    WriteFileBytes(dir / "工具.lua", "");
    EXPECT_EQ(ProposePluginPath((dir / "工具.lua").string()), (dir / "工具.luae").string());
    EXPECT_EQ(ProposePluginPath((dir / "gone.lua").string()), "");

    const std::pair<const char*, const char*> chosen[] = {
        {"/a/b/plug", "/a/b/plug.luae"},
        {"/a/b.d/plug", "/a/b.d/plug.luae"},
        {"/a/b/plug.luae", "/a/b/plug.luae"},
        {"/a/b/plug.txt", "/a/b/plug.txt"},
        {"", ""},
    };
    for (const auto& [path, expected] : chosen)
        EXPECT_EQ(WithPluginExtension(path), expected) << path;
}

TEST(PluginGenTest, FunctionInfoRefusesMarkupAndKeepsEmptyFields) {
    struct Case {
        const char* tip;
        const char* demo;
        bool accepted;
        const char* tipAfter;
        const char* demoAfter;
    };
    const Case cases[] = {
        {"新说明", "f(1)", true, "新说明", "f(1)"},   {"a > b", "", true, "a > b", "old demo"},
        {"", "", true, "old tip", "old demo"},        {"<b>", "f()", false, "old tip", "old demo"},
        {"ok", "x />", false, "old tip", "old demo"}, {"a/b >", "c", true, "a/b >", "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tip) + "|" + c.demo);
        PluginFunctionRow row{"f", "old tip", "old demo"};
        EXPECT_EQ(ApplyFunctionInfo(&row, c.tip, c.demo), c.accepted);
        EXPECT_EQ(row.name, "f");
        EXPECT_EQ(row.tip, c.tipAfter);
        EXPECT_EQ(row.demo, c.demoAfter);
    }
}

TEST(PluginGenTest, DescriptionIsTheSymbolLayoutInGbk) {
    EXPECT_EQ(FormatPluginDescription({{"f", "求和 a&b", "f(1, 2)"}, {"g", "", ""}}),
              Utf8ToGbk("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                        "<symbol>\n"
                        "    <category name=\"插件方法\" type=\"plugin\">\n"
                        "        <element name=\"f\" data=\"\">\n"
                        "            <tip>求和 a&amp;b</tip>\n"
                        "            <demo>f(1, 2)</demo>\n"
                        "        </element>\n"
                        "        <element name=\"g\" data=\"\">\n"
                        "            <tip></tip>\n"
                        "            <demo></demo>\n"
                        "        </element>\n"
                        "    </category>\n"
                        "</symbol>\n"));
}

class PluginGenerateTest : public testing::Test {
protected:
    void SetUp() override {
        m_script = (m_dir / "模块.lua").string();
        m_plugin = (m_dir / "模块.luae").string();
        m_work = (m_dir / "dbg" / "plugin").string();
    }
    GenPluginResult Generate(const std::vector<PluginFunctionRow>& rows, ILog* log = nullptr) {
        testing::internal::CaptureStderr();
        GenPluginResult result = GeneratePlugin(m_script, m_plugin, rows, m_work, log);
        testing::internal::GetCapturedStderr();
        return result;
    }
    TempDir m_dir;
    std::string m_script, m_plugin, m_work;
};

TEST_F(PluginGenerateTest, GeneratedPluginCarriesCodeAndDescriptionsAcrossReopening) {
    WriteFileBytes(m_script, Utf8ToGbk("-- 模块\nfunction add(a, b)\n  return a + b\nend\n"
                                       "function M.sub(a, b) return a - b end\n"
                                       "local function hidden() end\n"));
    std::vector<PluginFunctionRow> rows = BuildPluginRows(m_script, m_plugin);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "add");
    EXPECT_EQ(rows[1].name, "M.sub");
    EXPECT_EQ(rows[0].tip, "");
    ASSERT_TRUE(ApplyFunctionInfo(&rows[0], "两数相加", "add(1, 2)"));
    ASSERT_TRUE(ApplyFunctionInfo(&rows[1], "两数相减", "M.sub(3, 1)"));

    ASSERT_EQ(Generate(rows), GenPluginResult::kDone);
    EXPECT_STREQ(GenPluginMessage(GenPluginResult::kDone), "插件生成成功");
    PluginFile plugin;
    ASSERT_TRUE(plugin.LoadPluginFile(m_plugin));
    EXPECT_EQ(plugin.description, ReadFileBytes(m_work + "/tip.dat"));
    EXPECT_EQ(plugin.code, ReadFileBytes(m_work + "/out.dat"));
    EXPECT_EQ(ReadFileBytes(m_work + "/tmp.dat"), GbkToUtf8(ReadFileBytes(m_script)));

    // Reopened after "add" was removed and "mul" added: stored descriptions for what remains.
    WriteFileBytes(m_script, "function M.sub(a, b) return a - b end\nfunction mul(a, b)\n"
                             "return a * b end\n");
    rows = BuildPluginRows(m_script, m_plugin);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "M.sub");
    EXPECT_EQ(rows[0].tip, "两数相减");
    EXPECT_EQ(rows[0].demo, "M.sub(3, 1)");
    EXPECT_EQ(rows[1].name, "mul");
    EXPECT_EQ(rows[1].tip, "");
    ASSERT_EQ(Generate(rows), GenPluginResult::kDone);
    std::map<std::string, Symbol> symbols = LoadPluginDescriptions(m_plugin);
    ASSERT_EQ(symbols.size(), 2u);
    EXPECT_EQ(symbols.count("add"), 0u);
    EXPECT_EQ(symbols["M.sub"].kind, kSymbolPlugin);
    EXPECT_EQ(symbols["M.sub"].category, "插件方法");
}

TEST_F(PluginGenerateTest, ScriptWithoutFunctionsGivesTheCategoryAlone) {
    WriteFileBytes(m_script, "return 1\n");
    std::vector<PluginFunctionRow> rows = BuildPluginRows(m_script, m_plugin);
    EXPECT_TRUE(rows.empty());
    ASSERT_EQ(Generate(rows), GenPluginResult::kDone);
    PluginFile plugin;
    ASSERT_TRUE(plugin.LoadPluginFile(m_plugin));
    EXPECT_EQ(
        plugin.description,
        Utf8ToGbk("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                  "<symbol>\n    <category name=\"插件方法\" type=\"plugin\"/>\n</symbol>\n"));
}

// Records the errors, and whether another thread could compile while each was reported (the log
// may be a message box: nothing of the compiler may be held while it shows; held, the other
// compile would never end).
struct LockProbeLog final : ILog {
    std::vector<std::string> entries;
    bool compilerWasFree = true;
    void Log(int line, const char* file, const char* text) override {
        entries.push_back(std::to_string(line) + ":" + file + ":" + text);
        int other = -1;
        std::thread([&] {
            other = LuacCompileBuffer("return 1", "@other.lua", "other.lua", nullptr, nullptr);
        }).join();
        compilerWasFree = compilerWasFree && other == 0;
    }
};

TEST_F(PluginGenerateTest, CompileErrorLeavesThePluginFileAsItWas) {
    WriteFileBytes(m_script, "function f()\n  return = 1\nend\n");
    WriteFileBytes(m_plugin, "an earlier plug-in");
    LockProbeLog log;
    EXPECT_EQ(Generate({{"f", "说明", ""}}, &log), GenPluginResult::kCompileFailed);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"2:模块.lua: unexpected symbol near '='"}));
    EXPECT_TRUE(log.compilerWasFree);
    EXPECT_EQ(ReadFileBytes(m_plugin), "an earlier plug-in");
    EXPECT_STREQ(GenPluginMessage(GenPluginResult::kCompileFailed), "");
}

// The code compiled is the UTF-8 text the device runs: a GBK script with 淺 (second byte 0x5C)
// compiles, one that is neither UTF-8 nor GBK is refused at the line of its first such byte.
TEST_F(PluginGenerateTest, ScriptIsCompiledAsUtf8OrRefusedWhenNeitherUtf8NorGbk) {
    WriteFileBytes(m_script, Utf8ToGbk("function f() return '淺色' end\n"));
    ASSERT_EQ(Generate({}), GenPluginResult::kDone);
    EXPECT_EQ(ReadFileBytes(m_work + "/tmp.dat"), "function f() return '淺色' end\n");

    WriteFileBytes(m_script, "function f()\n  return 'caf\xE9'\nend\n");
    WriteFileBytes(m_plugin, "an earlier plug-in");
    LockProbeLog log;
    EXPECT_EQ(Generate({}, &log), GenPluginResult::kCompileFailed);
    EXPECT_EQ(log.entries, (std::vector<std::string>{
                               "2:模块.lua: 脚本文件既不是UTF-8也不是GBK编码(第2行有无法识别"
                               "的字节0xE9),请存为GBK或UTF-8"}));
    EXPECT_EQ(ReadFileBytes(m_plugin), "an earlier plug-in");
}

TEST_F(PluginGenerateTest, EmptyPathAndUnwritableFilesAreReported) {
    WriteFileBytes(m_script, "function f() end\n");
    std::string chosen = m_plugin;
    m_plugin.clear();
    EXPECT_EQ(Generate({}), GenPluginResult::kEmptyPath);
    EXPECT_STREQ(GenPluginMessage(GenPluginResult::kEmptyPath), "生成路径不能为空，请选择生成位置");
    EXPECT_FALSE(fs::exists(m_work));

    // A plug-in path inside a plain file, and a work folder that is a plain file.
    WriteFileBytes(m_dir / "file", "x");
    m_plugin = (m_dir / "file" / "p.luae").string();
    EXPECT_EQ(Generate({}), GenPluginResult::kFailed);
    EXPECT_STREQ(GenPluginMessage(GenPluginResult::kFailed), "插件生成失败");
    m_plugin = chosen;
    m_work = (m_dir / "file").string();
    EXPECT_EQ(Generate({}), GenPluginResult::kFailed);
    EXPECT_FALSE(fs::exists(m_plugin));

    // A missing script, or one a NUL byte would cut short, gives no plug-in.
    m_work = (m_dir / "work").string();
    const std::pair<const char*, std::string> scripts[] = {
        {"gone.lua", ""}, {"nul.lua", std::string("function f() end\0function g() end\n", 34)}};
    for (const auto& [name, bytes] : scripts) {
        m_script = (m_dir / name).string();
        if (!bytes.empty())
            WriteFileBytes(m_script, bytes);
        EXPECT_EQ(Generate({}), GenPluginResult::kFailed) << name;
        EXPECT_FALSE(fs::exists(m_plugin)) << name;
    }
    // An empty script is a valid, empty module.
    m_script = (m_dir / "empty.lua").string();
    WriteFileBytes(m_script, "");
    EXPECT_EQ(Generate({}), GenPluginResult::kDone);
}

TEST(PluginGenTest, MalformedEarlierPluginOnlyLeavesDescriptionsEmpty) {
    TempDir dir;
    const std::pair<const char*, std::string> files[] = {
        {"short", "abc"},
        {"bad description", FormatPluginFile("<symbol><category", "code")},
    };
    WriteFileBytes(dir / "s.lua", "function f() end\n");
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        WriteFileBytes(dir / "s.luae", bytes);
        std::vector<PluginFunctionRow> rows =
            BuildPluginRows((dir / "s.lua").string(), (dir / "s.luae").string());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].tip, "");
    }
    fs::remove(dir / "s.luae");
    fs::create_directory(dir / "s.luae");
    EXPECT_TRUE(LoadPluginDescriptions((dir / "s.luae").string()).empty());
}

} // namespace

// A plug-in is handed on without its source: its code names where the packer will put it, never
// a folder of the author's machine, and a UTF-8 script keeps its text.
TEST_F(PluginGenerateTest, CodeNamesThePluginEntryAndKeepsUtf8Text) {
    WriteFileBytes(m_script, "local M = {}\nfunction M.hi() return '你好' end\n"
                             "function M.fail() error('坏了') end\nreturn M\n");
    ASSERT_EQ(Generate({}), GenPluginResult::kDone);
    PluginFile plugin;
    ASSERT_TRUE(plugin.LoadPluginFile(m_plugin));
    std::string native, reason;
    ASSERT_TRUE(DecodeDeviceChunk(plugin.code, &native, &reason)) << reason;
    EXPECT_EQ(native.find(m_dir.str()), std::string::npos);
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    ASSERT_EQ(luaL_loadbufferx(L, native.data(), native.size(), "=x", "b"), LUA_OK);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK);
    lua_setglobal(L, "M");
    ASSERT_EQ(luaL_dostring(L, "return M.hi(), select(2, pcall(M.fail))"), LUA_OK);
    EXPECT_STREQ(lua_tostring(L, -2), "你好");
    EXPECT_STREQ(lua_tostring(L, -1), "插件/模块.lua:3: 坏了");
    lua_close(L);
}
