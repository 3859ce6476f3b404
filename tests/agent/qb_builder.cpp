#include "tests/agent/qb_builder.h"

#include <lua.hpp>
#include <stdexcept>

#include "protocol/chunk_scramble.h"
#include "tests/support/test_support.h"
#include "zip/zip.h"

std::string BuildQb(const std::vector<std::pair<std::string, std::string>>& entries) {
    testing_support::TempDir dir;
    std::string path = (dir / "out.qb").string();
    ZipHandle* zip = ZipCreateFile(path);
    if (!zip)
        throw std::runtime_error("cannot create archive");
    for (const auto& [name, bytes] : entries)
        if (ZipAddBuffer(zip, name, bytes.data(), uint32_t(bytes.size())) != ZipOk)
            throw std::runtime_error("cannot add " + name);
    ZipClose(zip);
    return testing_support::ReadFileBytes(path);
}

std::string EntryJson(const std::string& script) {
    return R"({"kd_entry":"脚本/)" + script +
           R"(","rc_entry":"资源/","ui_entry":"界面/","plugin_entry":"插件"})";
}

namespace {
int Collect(lua_State*, const void* p, size_t n, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(p), n);
    return 0;
}
} // namespace

std::string DeviceChunk(const std::string& source, const std::string& chunkName) {
    lua_State* L = luaL_newstate();
    if (luaL_loadbufferx(L, source.data(), source.size(), chunkName.c_str(), "t") != LUA_OK)
        throw std::runtime_error(lua_tostring(L, -1));
    std::string native;
    lua_dump(L, Collect, &native, 0);
    lua_close(L);
    std::string device, error;
    if (!EncodeDeviceChunk(native, &device, &error))
        throw std::runtime_error(error);
    return device;
}
