// Interaction functions: toasts, HUDs and the windows of showUI. The stand-in shows nothing and
// nobody answers a window, so setting and showing only say what was asked, and what would read a
// window's state or wait for a person fails with the reason.

#include <lua.hpp>

#include "agent/core/device_api.h"

namespace {

const char kNoWindow[] = "没有显示中的界面(替身设备不能显示showUI的界面)";

int ShowUi(lua_State* L) {
    return DeviceApi::Unavailable(L, "showUI", "没有屏幕, 不能显示界面, 也没有人点确认或取消");
}

// Reading a control of the shown window.
int ReadControl(lua_State* L) {
    luaL_checkstring(L, 1);
    return luaL_error(L, "%s: %s", lua_tostring(L, lua_upvalueindex(1)), kNoWindow);
}

int CreateHud(lua_State* L) {
    DeviceApi& api = DeviceApi::Of(L);
    int hud = api.NextHud();
    api.LogCall(L, "createHUD", " -> " + std::to_string(hud));
    lua_pushinteger(L, hud);
    return 1;
}

} // namespace

void OpenInteractionFunctions(lua_State* L) {
    static const LoggedFunction kLogged[] = {
        {"toast", "s|nnn"},         {"hideToast", ""},          {"closeWindow", "|i"},
        {"setViewVisible", "sa"},   {"setViewEnable", "sa"},    {"setButtonText", "ss"},
        {"setEditText", "ss"},      {"setLableText", "ss"},     {"setDropSel", "si"},
        {"setRadioGroupSel", "si"}, {"setCheckGroupSel", "ss"}, {"showHUD", "asnssnnnn"},
        {"hideHUD", "a"},
    };
    RegisterLogged(L, kLogged);
    for (const char* name :
         {"getViewVisible", "getViewEnable", "getButtonText", "getEditText", "getLableText",
          "getDropSel", "getRadioGroupSel", "getCheckGroupSel"}) {
        lua_pushstring(L, name);
        lua_pushcclosure(L, ReadControl, 1);
        lua_setglobal(L, name);
    }
    lua_register(L, "showUI", ShowUi);
    lua_register(L, "createHUD", CreateHud);
}
