#include "protocol/chunk_scramble.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace {

int Collect(lua_State*, const void* block, size_t size, void* target) {
    static_cast<std::string*>(target)->append(static_cast<const char*>(block), size);
    return 0;
}

// This process's dump of a source text.
std::string Dump(const std::string& source, bool strip = false) {
    lua_State* L = luaL_newstate();
    std::string chunk;
    if (luaL_loadbuffer(L, source.data(), source.size(), "@test.lua") == LUA_OK)
        lua_dump(L, Collect, &chunk, strip);
    lua_close(L);
    return chunk;
}

std::string RunChunk(const std::string& chunk) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    std::string result = "<load failed>";
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=chunk") == LUA_OK) {
        result = "<run failed>";
        if (lua_pcall(L, 0, 1, 0) == LUA_OK)
            result = lua_tostring(L, -1) ? lua_tostring(L, -1) : "<nil>";
    }
    lua_close(L);
    return result;
}

struct Program {
    const char* name;
    std::string source;
    std::string result;
    int longStrings; // strings of 254 bytes or more in the dump (constants and debug names)
};

std::vector<Program> Programs() {
    std::string big(70000, 'q');
    return {
        {"empty", "", "<nil>", 0},
        {"constants",
         "local a, b, c, d = nil, true, 1.5, 7\n"
         "return tostring(a) .. tostring(b) .. c .. d .. 'short'",
         "niltrue1.57short", 0},
        {"nested functions and upvalues",
         "local n = 0\n"
         "local function outer() return function(...) n = n + select('#', ...) return n end end\n"
         "local f = outer(); f(1, 2); return tostring(f(3))",
         "3", 0},
        {"long strings",
         "local s = '" + std::string(253, 'a') + "' .. '" + std::string(254, 'b') +
             "'\n"
             "local t = '" +
             big + "'\nreturn #s .. ':' .. #t",
         "507:70000", 2},
        {"long local name",
         "local " + std::string(300, 'v') + " = 5 return tostring(" + std::string(300, 'v') + ")",
         "5", 1},
    };
}

} // namespace

TEST(ChunkTranscodeTest, RoundTripsThroughTheDeviceWidth) {
    for (const Program& p : Programs()) {
        for (bool strip : {false, true}) {
            SCOPED_TRACE(std::string(p.name) + (strip ? " stripped" : ""));
            std::string native = Dump(p.source, strip);
            ASSERT_EQ(ChunkSizeTWidth(native), 8);
            std::string reason;
            ASSERT_TRUE(ValidateChunk(native, &reason)) << reason;

            std::string narrow, wide;
            ASSERT_TRUE(TranscodeChunk(native, 4, &narrow, &reason)) << reason;
            EXPECT_EQ(ChunkSizeTWidth(narrow), 4);
            EXPECT_TRUE(ValidateChunk(narrow, &reason)) << reason;
            int longStrings = strip && std::string(p.name) == "long local name" ? 0 : p.longStrings;
            EXPECT_EQ(native.size() - narrow.size(), 4u * longStrings);
            // Debian's Lua refuses the narrow form: its size_t is 8 bytes.
            EXPECT_EQ(RunChunk(narrow), "<load failed>");

            ASSERT_TRUE(TranscodeChunk(narrow, 8, &wide, &reason)) << reason;
            EXPECT_EQ(wide, native);
            EXPECT_EQ(RunChunk(wide), p.result);
        }
    }
}

TEST(ChunkTranscodeTest, RefusesMalformedChunksAtEveryLength) {
    std::string native = Dump(Programs()[2].source);
    std::string narrow, reason;
    ASSERT_TRUE(TranscodeChunk(native, 4, &narrow, &reason));
    for (const std::string* chunk : {&native, &narrow}) {
        for (size_t n = 0; n < chunk->size(); ++n)
            EXPECT_FALSE(ValidateChunk(chunk->substr(0, n), &reason)) << n;
        EXPECT_FALSE(ValidateChunk(*chunk + "x", &reason));
        EXPECT_EQ(reason, "bytes after the main function");
    }
    struct Case {
        size_t offset;
        char value;
        const char* reason;
    };
    const Case cases[] = {
        {0, 'X', "not a Lua chunk"},
        {4, 0x52, "not a Lua 5.3 chunk"},
        {13, 2, "unsupported type sizes"},
        {17, 0x79, "unsupported integer format"},
    };
    for (const Case& c : cases) {
        std::string bad = native;
        bad[c.offset] = c.value;
        EXPECT_FALSE(ValidateChunk(bad, &reason));
        EXPECT_EQ(reason, c.reason);
    }
    EXPECT_FALSE(TranscodeChunk(native, 6, &narrow, &reason));
}

TEST(ChunkScrambleTest, AppliesTheMaskAtZeroAndTheKeyAfter) {
    std::string bytes(12, '\0');
    ScrambleChunkBytes(bytes.data(), bytes.size(), 0);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), kChunkMask);
    for (size_t p = 1; p < bytes.size(); ++p)
        EXPECT_EQ(static_cast<uint8_t>(bytes[p]), static_cast<uint8_t>(~kChunkKey[p % 5])) << p;
    // A block scrambled from its own file offset matches the whole file scrambled at once.
    std::string whole = "abcdefghij", tail = whole.substr(4);
    ScrambleChunkBytes(whole.data(), whole.size(), 0);
    ScrambleChunkBytes(tail.data(), tail.size(), 4);
    EXPECT_EQ(whole.substr(4), tail);
    UnscrambleChunkBytes(whole.data(), whole.size(), 0);
    EXPECT_EQ(whole, "abcdefghij");
}

TEST(ChunkScrambleTest, DeviceFormDecodesToALoadableChunk) {
    for (const Program& p : Programs()) {
        SCOPED_TRACE(p.name);
        std::string native = Dump(p.source), device, back, reason;
        ASSERT_TRUE(EncodeDeviceChunk(native, &device, &reason)) << reason;
        EXPECT_EQ(static_cast<uint8_t>(device[0]), 0x1B ^ kChunkMask);
        ASSERT_TRUE(DecodeDeviceChunk(device, &back, &reason)) << reason;
        EXPECT_EQ(back, native);
        EXPECT_EQ(RunChunk(back), p.result);
    }
    std::string out, reason;
    EXPECT_FALSE(DecodeDeviceChunk("print('source, not a chunk')", &out, &reason));
    EXPECT_FALSE(DecodeDeviceChunk("", &out, &reason));
}
