// Network functions: the stand-in's scripts have no network (their process has none), so each
// call fails as on a phone without network, and says so.

#include <cstring>
#include <lua.hpp>

#include "agent/core/device_api.h"

namespace {

const char kNoNetwork[] = ": 替身设备没有网络";

// The call's name and what it answers (nil or false) as upvalues; async ones get their callback
// called with nil at the next chance, as a failed request would.
int Offline(lua_State* L) {
    const char* name = lua_tostring(L, lua_upvalueindex(1));
    const char* args = lua_tostring(L, lua_upvalueindex(2));
    CheckArguments(L, args);
    DeviceApi& api = DeviceApi::Of(L);
    api.LogCall(L, name, kNoNetwork);
    const char* callback = std::strchr(args, 'f');
    if (callback) {
        lua_pushvalue(L, int(callback - args) + 1);
        lua_pushnil(L);
        api.AddTimer(L, -2, 1, 0);
        lua_pop(L, 2);
        return 0;
    }
    int answer = int(lua_tointeger(L, lua_upvalueindex(3)));
    if (answer == 0)
        lua_pushnil(L);
    else
        lua_pushboolean(L, 0);
    return 1;
}

} // namespace

void OpenNetworkFunctions(lua_State* L) {
    struct OfflineCall {
        const char* name;
        const char* args;
        int answer; // 0 nil, 1 false
    };
    static const OfflineCall kFunctions[] = {
        {"httpGet", "s|n", 0},        {"httpPost", "ss|n", 0},     {"asynHttpGet", "sf|n", 0},
        {"asynHttpPost", "ssf|n", 0}, {"downloadFile", "ss|n", 1}, {"uploadFile", "ss|n", 0},
        {"getNetWorkTime", "", 0},
    };
    for (const OfflineCall& function : kFunctions) {
        lua_pushstring(L, function.name);
        lua_pushstring(L, function.args);
        lua_pushinteger(L, function.answer);
        lua_pushcclosure(L, Offline, 3);
        lua_setglobal(L, function.name);
    }
}
