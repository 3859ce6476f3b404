// Time functions: the clock of the machine the stand-in runs on, and sleeping, during which the
// script's timers run.

#include <ctime>
#include <lua.hpp>

#include "agent/core/device_api.h"
#include "agent/core/run_stop.h"

namespace {

int SystemTime(lua_State* L) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    lua_pushinteger(L, lua_Integer(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
    return 1;
}

int TickCount(lua_State* L) {
    lua_pushinteger(L, lua_Integer(MonotonicMs() - DeviceApi::Of(L).StartMs()));
    return 1;
}

int Sleep(lua_State* L) {
    double ms = double(luaL_checkinteger(L, 1));
    DeviceApi::Of(L).Sleep(L, ms);
    return 0;
}

} // namespace

void OpenTimeFunctions(lua_State* L) {
    lua_register(L, "systemTime", SystemTime);
    lua_register(L, "tickCount", TickCount);
    lua_register(L, "sleep", Sleep);
    lua_register(L, "mSleep", Sleep);
}
