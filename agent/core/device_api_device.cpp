// Device functions: what the stand-in is (its processor, its screen's size, its run folder), its
// own clipboard and settings (kept in the run folder, so they last from run to run of the same
// package while the agent runs), timers, and the end of the script. Switches, apps, calls and
// sounds act on nothing and say what they were asked; what a stand-in does not have (a battery,
// a storage card, a device number, a SIM card's numbers) is said instead of made up.

#include <cstring>
#include <lua.hpp>

#include "agent/core/device_api.h"
#include "agent/core/md5.h"
#include "agent/core/run_stop.h"

namespace {

// Where getNumberConfig and getStringConfig keep their values.
const char kSettingsFile[] = ".quobin-config";

using Settings = std::map<std::string, std::string>;

// Settings files escape what would end a key or a value: backslash, tab, LF and CR.
const char kSpecial[] = "\\\t\n\r";
const char kEscapeLetters[] = "\\tnr";

std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        const char* special = c ? std::strchr(kSpecial, c) : nullptr;
        if (special)
            out += {'\\', kEscapeLetters[special - kSpecial]};
        else
            out += c;
    }
    return out;
}

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* letter = text[i] == '\\' && i + 1 < text.size() && text[i + 1]
                                 ? std::strchr(kEscapeLetters, text[i + 1])
                                 : nullptr;
        if (letter) {
            out += kSpecial[letter - kEscapeLetters];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A settings file: lines of a key and a value separated by a tab. A missing file holds none;
// lines of another form are passed over.
Settings ReadSettings(const DeviceApi& api, const std::string& file) {
    Settings settings;
    std::string bytes, error;
    if (!api.ReadWorkFile(file, &bytes, &error))
        return settings;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        std::string line = bytes.substr(start, end - start);
        start = end == std::string::npos ? bytes.size() : end + 1;
        size_t tab = line.find('\t');
        if (tab != std::string::npos)
            settings[Unescape(line.substr(0, tab))] = Unescape(line.substr(tab + 1));
    }
    return settings;
}

bool WriteSettings(const DeviceApi& api, const std::string& file, const Settings& settings,
                   std::string* error) {
    std::string bytes;
    for (const auto& [key, value] : settings)
        bytes += Escape(key) + '\t' + Escape(value) + '\n';
    return api.WriteWorkFile(file, bytes, error);
}

// Changes one value of a settings file; false with the reason pushed.
bool StoreSetting(lua_State* L, const std::string& file, const std::string& key,
                  const std::string& value, const char* name) {
    DeviceApi& api = DeviceApi::Of(L);
    Settings settings = ReadSettings(api, file);
    settings[key] = value;
    std::string error;
    if (WriteSettings(api, file, settings, &error))
        return true;
    lua_pushfstring(L, "%s: %s", name, error.c_str());
    return false;
}

const char* CpuArch() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "arm64-v8a";
#elif defined(__i386__)
    return "x86";
#elif defined(__arm__)
    return "armeabi-v7a";
#else
    return nullptr;
#endif
}

int GetCpuArch(lua_State* L) {
    const char* arch = CpuArch();
    if (!arch)
        return DeviceApi::Unavailable(L, "getCpuArch", "的处理器不是安卓的指令集");
    lua_pushstring(L, arch);
    return 1;
}

int GetWorkPath(lua_State* L) {
    const std::string& path = DeviceApi::Of(L).WorkPath();
    if (path.empty())
        return DeviceApi::Unavailable(L, "getWorkPath", "没有给这次运行工作目录");
    lua_pushlstring(L, path.data(), path.size());
    return 1;
}

// A SIM card's numbers: the stand-in has no SIM card, which the functions answer with "".
int NoSimCard(lua_State* L) {
    lua_pushliteral(L, "");
    return 1;
}

// What the stand-in does not have: the function's name and what is missing as upvalues.
int Missing(lua_State* L) {
    return DeviceApi::Unavailable(L, lua_tostring(L, lua_upvalueindex(1)),
                                  lua_tostring(L, lua_upvalueindex(2)));
}

int GetDisplaySize(lua_State* L) {
    BgrView screen = DeviceApi::Of(L).Screen(L, "getDisplaySize");
    lua_pushinteger(L, screen.width);
    lua_pushinteger(L, screen.height);
    return 2;
}

// The stand-in's screen is never turned.
int GetDisplayRotate(lua_State* L) {
    DeviceApi::Of(L).Screen(L, "getDisplayRotate");
    lua_pushinteger(L, 0);
    return 1;
}

// No app is installed on the stand-in: none starts, runs or is in front.
int RunApp(lua_State* L) {
    luaL_checkstring(L, 1);
    DeviceApi::Of(L).LogCall(L, "runApp", " -> false: 替身设备上没有应用");
    lua_pushboolean(L, 0);
    return 1;
}

int AppNotThere(lua_State* L) {
    luaL_checkstring(L, 1);
    lua_pushboolean(L, 0);
    return 1;
}

int FrontAppName(lua_State* L) {
    lua_pushliteral(L, "");
    return 1;
}

int ReadPasteboard(lua_State* L) {
    const std::string& text = DeviceApi::Of(L).Clipboard();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int WritePasteboard(lua_State* L) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    DeviceApi::Of(L).Clipboard().assign(text, length);
    return 0;
}

int Rnd(lua_State* L) {
    lua_Integer low = luaL_checkinteger(L, 1), high = luaL_checkinteger(L, 2);
    if (low > high)
        std::swap(low, high);
    uint64_t span = uint64_t(high) - uint64_t(low) + 1; // 0: the whole range of integers
    uint64_t draw = DeviceApi::Of(L).Random();
    lua_pushinteger(L, lua_Integer(uint64_t(low) + (span ? draw % span : draw)));
    return 1;
}

int Md5(lua_State* L) {
    size_t length = 0;
    const char* bytes = luaL_checklstring(L, 1, &length);
    lua_pushstring(L, Md5Hex(std::string_view(bytes, length)).c_str());
    return 1;
}

int SetTimer(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    double ms = luaL_checknumber(L, 2);
    lua_pushvalue(L, 1);
    lua_replace(L, 2); // the function, then its arguments
    DeviceApi::Of(L).AddTimer(L, 2, lua_gettop(L) - 2, ms);
    return 0;
}

int ExitScript(lua_State* L) {
    RequestRunStop();
    return RaiseRunStop(L);
}

int GetUiConfig(lua_State* L) {
    const char* file = luaL_checkstring(L, 1);
    lua_newtable(L);
    {
        Settings settings = ReadSettings(DeviceApi::Of(L), file);
        for (const auto& [id, value] : settings) {
            lua_pushlstring(L, value.data(), value.size());
            lua_setfield(L, -2, id.c_str());
        }
    }
    return 1;
}

int SetUiConfig(lua_State* L) {
    const char* file = luaL_checkstring(L, 1);
    const char* id = luaL_checkstring(L, 2);
    const char* value = luaL_checkstring(L, 3);
    bool ok = StoreSetting(L, file, id, value, "setUIConfig");
    return ok ? 0 : RaiseWithPosition(L);
}

int ResetUiConfig(lua_State* L) {
    const char* file = luaL_checkstring(L, 1);
    bool ok = false;
    {
        std::string error;
        ok = WriteSettings(DeviceApi::Of(L), file, Settings(), &error);
        if (!ok)
            lua_pushfstring(L, "resetUIConfig: %s", error.c_str());
    }
    return ok ? 0 : RaiseWithPosition(L);
}

// getNumberConfig and getStringConfig: the value kept under the key, else the default.
int GetSetting(lua_State* L, char kind) {
    const char* key = luaL_checkstring(L, 1);
    luaL_checkany(L, 2);
    bool found = false;
    {
        Settings settings = ReadSettings(DeviceApi::Of(L), kSettingsFile);
        auto it = settings.find(std::string(1, kind) + ":" + key);
        if (it != settings.end())
            found = kind == 's' ? (lua_pushlstring(L, it->second.data(), it->second.size()), true)
                                : lua_stringtonumber(L, it->second.c_str()) != 0;
    }
    if (!found)
        lua_pushvalue(L, 2);
    return 1;
}

int GetNumberConfig(lua_State* L) {
    return GetSetting(L, 'n');
}

int GetStringConfig(lua_State* L) {
    return GetSetting(L, 's');
}

int SetNumberConfig(lua_State* L) {
    const char* key = luaL_checkstring(L, 1);
    luaL_checknumber(L, 2);
    const char* value = lua_tostring(L, 2);
    bool ok = StoreSetting(L, kSettingsFile, std::string("n:") + key, value, "setNumberConfig");
    return ok ? 0 : RaiseWithPosition(L);
}

int SetStringConfig(lua_State* L) {
    const char* key = luaL_checkstring(L, 1);
    size_t length = 0;
    const char* value = luaL_checklstring(L, 2, &length);
    bool ok = StoreSetting(L, kSettingsFile, std::string("s:") + key, std::string(value, length),
                           "setStringConfig");
    return ok ? 0 : RaiseWithPosition(L);
}

} // namespace

void OpenDeviceFunctions(lua_State* L) {
    static const LoggedFunction kLogged[] = {
        {"setControlBarPos", "nn"}, {"vibrate", "n"},         {"playAudio", "s"},
        {"stopAudio", ""},          {"installApk", "s"},      {"stopApp", "s"},
        {"sendSms", "ss"},          {"phoneCall", "s"},       {"setBTEnable", "a"},
        {"setWifiEnable", "a"},     {"setAirplaneMode", "a"}, {"lockScreen", ""},
        {"unLockScreen", ""},
    };
    RegisterLogged(L, kLogged);
    static const std::pair<const char*, const char*> kMissing[] = {
        {"getSdPath", "没有存储卡"},
        {"getLibPath", "没有扩展库目录(插件在程序包中, 用require加载)"},
        {"getApkVerInt", "不是助手应用, 没有助手应用的版本号"},
        {"getDisplayDpi", "的屏幕图片没有像素密度"},
        {"getBatteryLevel", "没有电池"},
        {"getDeviceId", "没有设备标识"},
    };
    for (const auto& [name, what] : kMissing) {
        lua_pushstring(L, name);
        lua_pushstring(L, what);
        lua_pushcclosure(L, Missing, 2);
        lua_setglobal(L, name);
    }
    static const luaL_Reg kFunctions[] = {
        {"getCpuArch", GetCpuArch},
        {"getWorkPath", GetWorkPath},
        {"getSubscriberId", NoSimCard},
        {"getSimSerialNumber", NoSimCard},
        {"getDisplaySize", GetDisplaySize},
        {"getDisplayRotate", GetDisplayRotate},
        {"runApp", RunApp},
        {"appIsFront", AppNotThere},
        {"appIsRunning", AppNotThere},
        {"frontAppName", FrontAppName},
        {"readPasteboard", ReadPasteboard},
        {"writePasteboard", WritePasteboard},
        {"rnd", Rnd},
        {"MD5", Md5},
        {"setTimer", SetTimer},
        {"exitScript", ExitScript},
        {"getUIConfig", GetUiConfig},
        {"setUIConfig", SetUiConfig},
        {"resetUIConfig", ResetUiConfig},
        {"getNumberConfig", GetNumberConfig},
        {"getStringConfig", GetStringConfig},
        {"setNumberConfig", SetNumberConfig},
        {"setStringConfig", SetStringConfig},
    };
    for (const luaL_Reg& function : kFunctions)
        lua_register(L, function.name, function.func);
}
