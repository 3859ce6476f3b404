#include "agent/core/packed_script.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include "agent/core/script_runner.h"
#include "protocol/chunk_scramble.h"
#include "tests/agent/qb_builder.h"

namespace {

TEST(ScriptRunnerErrors, SplitsFileAndLineOffTheMessage) {
    struct Case {
        std::string message;
        bool split;
        std::string file;
        int line;
        std::string text;
    } cases[] = {
        {"脚本/main.lua:3: boom", true, "脚本/main.lua", 3, "boom"},
        {"a.lua:12: x: y:7: z", true, "a.lua", 12, "x: y:7: z"},
        {"C:/p/a.lua:4: drive letter", true, "C:/p/a.lua", 4, "drive letter"},
        {"no position here", false, "", 0, ""},
        {"a.lua:: empty line", false, "", 0, ""},
        {"a.lua:7", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string file, text;
        int line = 0;
        ASSERT_EQ(ScriptRunner::SplitErrorPosition(c.message, &file, &line, &text), c.split);
        if (c.split) {
            EXPECT_EQ(file, c.file);
            EXPECT_EQ(line, c.line);
            EXPECT_EQ(text, c.text);
        }
    }
}

TEST(EntryIndex, ReadsTheOneLineIndex) {
    std::string json = R"({"kd_entry":"脚本/main.lua","rc_entry":"资源/","ui_entry":"界面/a.ui",)"
                       R"("plugin_entry":"插件"})";
    EXPECT_EQ(EntryIndexValue(json, "kd_entry"), "脚本/main.lua");
    EXPECT_EQ(EntryIndexValue(json, "rc_entry"), "资源/");
    EXPECT_EQ(EntryIndexValue(json, "plugin_entry"), "插件");
    EXPECT_EQ(EntryIndexValue(json, "missing"), "");
    EXPECT_EQ(EntryIndexValue(R"({"kd_entry":"unterminated)", "kd_entry"), "");
}

TEST(PackedScript, UnpacksTheArchiveAndFindsTheEntry) {
    std::string qb = BuildQb({{"entry.json", EntryJson("main.lua")},
                              {"脚本/main.lua", "print(1)"},
                              {"资源/a.rc", std::string("\0\1\2", 3)}});
    PackedScript script;
    std::string error;
    ASSERT_TRUE(
        LoadPackedScript(reinterpret_cast<const uint8_t*>(qb.data()), qb.size(), &script, &error))
        << error;
    EXPECT_EQ(script.scriptEntry, "脚本/main.lua");
    EXPECT_EQ(script.files.at("资源/a.rc"), std::string("\0\1\2", 3));
}

TEST(PackedScript, RefusesBrokenArchives) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"not a zip", "hello"},
        {"no index", BuildQb({{"脚本/main.lua", "x"}})},
        {"index without script", BuildQb({{"entry.json", "{}"}})},
        {"entry script missing", BuildQb({{"entry.json", EntryJson("gone.lua")}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedScript script;
        std::string error;
        EXPECT_FALSE(LoadPackedScript(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                      c.bytes.size(), &script, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(PackedScript, SourceStaysTextAndDeviceChunksAreDecoded) {
    std::string loadable, error;
    bool binary = true;
    ASSERT_TRUE(PrepareScript("print('x')", &loadable, &binary, &error));
    EXPECT_FALSE(binary);
    EXPECT_EQ(loadable, "print('x')");

    std::string chunk = DeviceChunk("return 6 * 7", "@脚本/main.lua");
    ASSERT_TRUE(PrepareScript(chunk, &loadable, &binary, &error)) << error;
    EXPECT_TRUE(binary);
    lua_State* L = luaL_newstate();
    ASSERT_EQ(luaL_loadbufferx(L, loadable.data(), loadable.size(), "x", "b"), LUA_OK);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK);
    EXPECT_EQ(lua_tointeger(L, -1), 42);
    lua_close(L);

    chunk.resize(chunk.size() / 2);
    EXPECT_FALSE(PrepareScript(chunk, &loadable, &binary, &error));
    EXPECT_FALSE(PrepareScript("\x1bLua raw", &loadable, &binary, &error));
}

} // namespace
