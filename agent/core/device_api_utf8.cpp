// The utf8 helpers of the device's library: strings taken by characters, not bytes. A byte that
// starts no well-formed UTF-8 sequence counts as one character, so no text is refused or cut
// inside a character.

#include <algorithm>
#include <cstring>
#include <lua.hpp>
#include <string>
#include <vector>

#include "agent/core/device_api.h"

namespace {

// The byte length of the character at text[at].
size_t CharLength(const char* text, size_t length, size_t at) {
    auto byte = uint8_t(text[at]);
    size_t need = byte < 0x80                   ? 1
                  : byte >= 0xF0 && byte < 0xF5 ? 4
                  : byte >= 0xE0                ? 3
                  : byte >= 0xC2 && byte < 0xE0 ? 2
                                                : 1;
    if (need == 1 || at + need > length)
        return 1;
    for (size_t i = 1; i < need; ++i)
        if ((uint8_t(text[at + i]) & 0xC0) != 0x80)
            return 1;
    return need;
}

// Byte offsets of each character's start, and the length at the end.
std::vector<size_t> CharStarts(const char* text, size_t length) {
    std::vector<size_t> starts;
    for (size_t at = 0; at < length; at += CharLength(text, length, at))
        starts.push_back(at);
    starts.push_back(length);
    return starts;
}

struct Chars {
    const char* text = nullptr;
    std::vector<size_t> starts;
    lua_Integer Count() const { return lua_Integer(starts.size()) - 1; }
    // Characters first (0-based) to end (exclusive), both clamped.
    void Push(lua_State* L, lua_Integer first, lua_Integer end) const {
        first = std::max<lua_Integer>(0, std::min(first, Count()));
        end = std::max(first, std::min(end, Count()));
        lua_pushlstring(L, text + starts[size_t(first)],
                        starts[size_t(end)] - starts[size_t(first)]);
    }
};

// The characters of the argument (kept on the stack, so text stays valid).
Chars Read(lua_State* L, int index) {
    size_t length = 0;
    Chars chars;
    chars.text = luaL_checklstring(L, index, &length);
    chars.starts = CharStarts(chars.text, length);
    return chars;
}

// The character number (1-based) of the byte offset.
lua_Integer CharAt(const Chars& chars, size_t offset) {
    return lua_Integer(std::lower_bound(chars.starts.begin(), chars.starts.end(), offset) -
                       chars.starts.begin()) +
           1;
}

// Each function reads all its arguments before it holds the characters: a Lua error must not
// leave them undestroyed.

int Length(lua_State* L) {
    luaL_checkstring(L, 1);
    lua_Integer count = Read(L, 1).Count();
    lua_pushinteger(L, count);
    return 1;
}

int Left(lua_State* L) {
    luaL_checkstring(L, 1);
    lua_Integer n = luaL_checkinteger(L, 2);
    Read(L, 1).Push(L, 0, n);
    return 1;
}

int Right(lua_State* L) {
    luaL_checkstring(L, 1);
    lua_Integer n = luaL_checkinteger(L, 2);
    Chars chars = Read(L, 1);
    chars.Push(L, chars.Count() - std::max<lua_Integer>(0, n), chars.Count());
    return 1;
}

int Mid(lua_State* L) {
    luaL_checkstring(L, 1);
    lua_Integer start = std::max<lua_Integer>(1, luaL_checkinteger(L, 2));
    lua_Integer n = luaL_optinteger(L, 3, LUA_MAXINTEGER);
    lua_Integer end =
        n > LUA_MAXINTEGER - start ? LUA_MAXINTEGER : start - 1 + std::max<lua_Integer>(0, n);
    Read(L, 1).Push(L, start - 1, end);
    return 1;
}

int Reverse(lua_State* L) {
    luaL_checkstring(L, 1);
    {
        Chars chars = Read(L, 1);
        std::string reversed;
        for (size_t i = chars.starts.size() - 1; i > 0; --i)
            reversed.append(chars.text + chars.starts[i - 1],
                            chars.starts[i] - chars.starts[i - 1]);
        lua_pushlstring(L, reversed.data(), reversed.size());
    }
    return 1;
}

// The character position of the first occurrence of sub from character start on, or 0.
int InStr(lua_State* L) {
    size_t subLength = 0;
    luaL_checkstring(L, 1);
    const char* sub = luaL_checklstring(L, 2, &subLength);
    lua_Integer start = std::max<lua_Integer>(1, luaL_optinteger(L, 3, 1));
    lua_Integer found = 0;
    {
        Chars chars = Read(L, 1);
        if (start <= chars.Count() + 1) {
            std::string text(chars.text, chars.starts.back());
            size_t at = text.find(std::string(sub, subLength), chars.starts[size_t(start - 1)]);
            // A hit must begin at a character's start.
            while (at != std::string::npos &&
                   !std::binary_search(chars.starts.begin(), chars.starts.end(), at))
                at = text.find(std::string(sub, subLength), at + 1);
            if (at != std::string::npos)
                found = CharAt(chars, at);
        }
    }
    lua_pushinteger(L, found);
    return 1;
}

// The character position of the last occurrence of sub, or 0.
int InStrRev(lua_State* L) {
    size_t subLength = 0;
    luaL_checkstring(L, 1);
    const char* sub = luaL_checklstring(L, 2, &subLength);
    lua_Integer found = 0;
    {
        Chars chars = Read(L, 1);
        std::string text(chars.text, chars.starts.back());
        std::string wanted(sub, subLength);
        size_t at = text.rfind(wanted);
        while (at != std::string::npos &&
               !std::binary_search(chars.starts.begin(), chars.starts.end(), at))
            at = at == 0 ? std::string::npos : text.rfind(wanted, at - 1);
        if (at != std::string::npos)
            found = std::min(CharAt(chars, at), chars.Count());
    }
    lua_pushinteger(L, found);
    return 1;
}

// The pieces between separators (plain text), empty pieces kept.
int StrCut(lua_State* L) {
    size_t length = 0, sepLength = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const char* sep = luaL_checklstring(L, 2, &sepLength);
    lua_newtable(L);
    lua_Integer n = 0;
    size_t start = 0;
    while (sepLength > 0) {
        const char* hit = nullptr;
        for (size_t at = start; at + sepLength <= length; ++at)
            if (std::memcmp(text + at, sep, sepLength) == 0) {
                hit = text + at;
                break;
            }
        if (!hit)
            break;
        lua_pushlstring(L, text + start, size_t(hit - text) - start);
        lua_rawseti(L, -2, ++n);
        start = size_t(hit - text) + sepLength;
    }
    lua_pushlstring(L, text + start, length - start);
    lua_rawseti(L, -2, ++n);
    return 1;
}

} // namespace

void OpenUtf8Functions(lua_State* L) {
    static const luaL_Reg kFunctions[] = {
        {"inStr", InStr},   {"inStrRev", InStrRev}, {"strReverse", Reverse},
        {"length", Length}, {"right", Right},       {"left", Left},
        {"mid", Mid},       {"strCut", StrCut},
    };
    lua_getglobal(L, "utf8");
    luaL_setfuncs(L, kFunctions, 0);
    lua_pop(L, 1);
}
