// Touch and key functions: the stand-in has no screen to touch, so each call only says what it
// was asked. Moves that take time on a device take it here too.

#include <lua.hpp>

#include "agent/core/device_api.h"

namespace {

constexpr double kSwipeDefaultMs = 300;

int TouchMoveEx(lua_State* L) {
    CheckArguments(L, "innn");
    double ms = lua_tonumber(L, 4);
    DeviceApi& api = DeviceApi::Of(L);
    api.LogCall(L, "touchMoveEx");
    api.Sleep(L, ms);
    return 0;
}

int Swipe(lua_State* L) {
    CheckArguments(L, "nnnn|n");
    double ms = lua_isnoneornil(L, 5) ? kSwipeDefaultMs : lua_tonumber(L, 5);
    DeviceApi& api = DeviceApi::Of(L);
    api.LogCall(L, "swipe");
    api.Sleep(L, ms);
    return 0;
}

int CatchTouchPoint(lua_State* L) {
    return DeviceApi::Unavailable(L, "catchTouchPoint", "没有触摸屏, 没有人点击");
}

} // namespace

void OpenTouchFunctions(lua_State* L) {
    static const LoggedFunction kLogged[] = {
        {"tap", "nn"},      {"touchDown", "inn"}, {"touchUp", "i"}, {"touchMove", "inn"},
        {"inputText", "s"}, {"keyPress", "k"},    {"keyDown", "k"}, {"keyUp", "k"},
    };
    RegisterLogged(L, kLogged);
    lua_register(L, "touchMoveEx", TouchMoveEx);
    lua_register(L, "swipe", Swipe);
    lua_register(L, "catchTouchPoint", CatchTouchPoint);
}
