// The compiler driver's file loader. Plain C style on purpose: Lua may unwind through it with
// longjmp, so it keeps no C++ objects alive across Lua calls.

#include "project/core/luac.h"

#include <lua.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

struct LoadFile {
    int pending; // bytes of buffer to hand over before reading on
    std::FILE* file;
    char buffer[BUFSIZ];
};

const char* ReadBlock(lua_State*, void* data, size_t* size) {
    auto* lf = static_cast<LoadFile*>(data);
    if (lf->pending > 0) {
        *size = static_cast<size_t>(lf->pending);
        lf->pending = 0;
    } else {
        if (std::feof(lf->file))
            return nullptr;
        *size = std::fread(lf->buffer, 1, sizeof(lf->buffer), lf->file);
    }
    return lf->buffer;
}

int FileError(lua_State* L, const char* what, int nameIndex) {
    const char* reason = std::strerror(errno);
    const char* name = lua_tostring(L, nameIndex) + 1;
    lua_pushfstring(L, "cannot %s %s: %s", what, name, reason);
    lua_remove(L, nameIndex);
    return LUA_ERRFILE;
}

// Skips a UTF-8 byte-order mark; returns the first character after it. Bytes of a partial mark
// stay in the buffer.
int SkipByteOrderMark(LoadFile* lf) {
    const char* mark = "\xEF\xBB\xBF";
    lf->pending = 0;
    int c;
    do {
        c = std::getc(lf->file);
        if (c == EOF || c != static_cast<unsigned char>(*mark++))
            return c;
        lf->buffer[lf->pending++] = static_cast<char>(c);
    } while (*mark != '\0');
    lf->pending = 0;
    return std::getc(lf->file);
}

// Skips a first line that starts with "#" (a Unix exec line); *first gets the character after.
bool SkipComment(LoadFile* lf, int* first) {
    int c = *first = SkipByteOrderMark(lf);
    if (c != '#')
        return false;
    do {
        c = std::getc(lf->file);
    } while (c != EOF && c != '\n');
    *first = std::getc(lf->file);
    return true;
}

} // namespace

int LuacLoadFile(lua_State* L, const char* filename) {
    LoadFile lf;
    int nameIndex = lua_gettop(L) + 1;
    if (filename == nullptr) {
        lua_pushliteral(L, "=stdin");
        lf.file = stdin;
    } else {
        lua_pushfstring(L, "@%s", filename);
        lf.file = std::fopen(filename, "r");
        if (lf.file == nullptr)
            return FileError(L, "open", nameIndex);
    }
    int c = 0;
    if (SkipComment(&lf, &c))
        lf.buffer[lf.pending++] = '\n'; // keeps the line numbers right
    if (c == LUA_SIGNATURE[0] && filename) {
        lf.file = std::freopen(filename, "rb", lf.file);
        if (lf.file == nullptr)
            return FileError(L, "reopen", nameIndex);
        SkipComment(&lf, &c);
    }
    if (c != EOF)
        lf.buffer[lf.pending++] = static_cast<char>(c);
    int status = lua_load(L, ReadBlock, &lf, lua_tostring(L, -1), nullptr);
    int readError = std::ferror(lf.file);
    if (filename)
        std::fclose(lf.file);
    if (readError) {
        lua_settop(L, nameIndex);
        return FileError(L, "read", nameIndex);
    }
    lua_remove(L, nameIndex);
    return status;
}

namespace {

// A buffer handed to lua_load in at most two blocks: a prefix (the line end that stands for a
// skipped "#" line) and the rest.
struct LoadBuffer {
    const char* prefix;
    size_t prefixSize;
    const char* data;
    size_t size;
};

const char* ReadBuffer(lua_State*, void* state, size_t* size) {
    auto* lb = static_cast<LoadBuffer*>(state);
    if (lb->prefixSize > 0) {
        *size = lb->prefixSize;
        lb->prefixSize = 0;
        return lb->prefix;
    }
    if (lb->size == 0)
        return nullptr;
    *size = lb->size;
    lb->size = 0;
    return lb->data;
}

} // namespace

size_t LuacSkipPrefix(const char* data, size_t size, bool* comment) {
    size_t pos = 0;
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0)
        pos = 3;
    *comment = pos < size && data[pos] == '#';
    if (*comment) {
        const void* end = std::memchr(data + pos, '\n', size - pos);
        pos = end ? static_cast<size_t>(static_cast<const char*>(end) - data) + 1 : size;
    }
    return pos;
}

int LuacLoadBuffer(lua_State* L, const char* data, size_t size, const char* chunkName) {
    bool comment = false;
    size_t pos = LuacSkipPrefix(data, size, &comment);
    bool binary = pos < size && data[pos] == LUA_SIGNATURE[0];
    LoadBuffer lb{"\n", comment && !binary ? 1u : 0u, data + pos, size - pos};
    return lua_load(L, ReadBuffer, &lb, chunkName, nullptr);
}
