#include "agent/core/device_api.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <lua.hpp>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "agent/core/move_all.h"
#include "agent/core/run_stop.h"
#include "agent/core/screen_picture.h"
#include "agent/core/script_sandbox.h"
#include "base/gbk.h"
#include "base/text_util.h"

namespace {

const char kApiKey = 0;

// The largest file a device function reads from the run folder.
constexpr off_t kMaxWorkFileBytes = off_t{64} << 20;

const char kResourceFolder[] = "资源/";

// A value of a call as the line shows it.
void AppendValue(lua_State* L, int index, std::string* out) {
    switch (lua_type(L, index)) {
    case LUA_TNUMBER:
        *out += luaL_tolstring(L, index, nullptr);
        lua_pop(L, 1);
        return;
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        *out += LuaStringLiteral(std::string_view(text, length));
        return;
    }
    case LUA_TBOOLEAN:
        *out += lua_toboolean(L, index) ? "true" : "false";
        return;
    default:
        *out += luaL_typename(L, index);
    }
}

} // namespace

struct DeviceApi::Timer {
    double dueMs = 0;
    uint64_t order = 0;   // timers due together run in the order they were set
    int call = LUA_NOREF; // a table {function, arguments...} with its count in n
};

void PrepareDeviceApi() {
    try {
        GbkToUtf8Lossless("\xD6\xD0"); // opens the converter, which stays open for the process
    } catch (const std::runtime_error&) {
        // Without it a dictionary with texts beyond ASCII says so when it is loaded.
    }
}

DeviceApi::DeviceApi(LogLine log, int workFd, std::string workPath, const PackedScript* package)
    : m_log(std::move(log)), m_workFd(workFd), m_workPath(std::move(workPath)), m_package(package),
      m_startMs(MonotonicMs()) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    m_random = uint64_t(now.tv_sec) * 1000000007u ^ uint64_t(now.tv_nsec) ^
               uint64_t(m_startMs * 1000) << 20;
}

DeviceApi::~DeviceApi() = default;

void DeviceApi::Open(lua_State* L) {
    lua_pushlightuserdata(L, this);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kApiKey);
    OpenScreenFunctions(L);
    OpenTextFunctions(L);
    OpenTouchFunctions(L);
    OpenInteractionFunctions(L);
    OpenDeviceFunctions(L);
    OpenTimeFunctions(L);
    OpenFileFunctions(L);
    OpenUtf8Functions(L);
    OpenNetworkFunctions(L);
}

DeviceApi& DeviceApi::Of(lua_State* L) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kApiKey);
    auto* api = static_cast<DeviceApi*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return *api;
}

void DeviceApi::Log(const std::string& text) {
    m_log("[stand-in] " + text);
}

void DeviceApi::LogCall(lua_State* L, const char* name, const std::string& after) {
    std::string line = std::string(name) + "(";
    int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            line += ',';
        AppendValue(L, i, &line);
    }
    Log(line + ")" + after);
}

int RaiseWithPosition(lua_State* L) {
    luaL_where(L, 1);
    lua_insert(L, -2);
    lua_concat(L, 2);
    return lua_error(L);
}

int DeviceApi::Unavailable(lua_State* L, const char* name, const char* what) {
    return luaL_error(L, "%s: 替身设备%s", name, what);
}

BgrView DeviceApi::Screen(lua_State* L, const char* name) {
    if (!m_screenRead) {
        m_screenRead = true;
        std::string bytes;
        if (!ReadWorkFile(kRunScreenFile, &bytes, &m_screenError))
            m_screenError = "没有屏幕图片";
        else if (!DecodePng(bytes, &m_screen, &m_screenError))
            m_screenError = "的屏幕图片" + m_screenError;
    }
    if (m_screen.bits.empty())
        Unavailable(L, name, m_screenError.c_str());
    return m_screen.View();
}

long long DeviceApi::ToScreenX(double x) const {
    return std::llround(std::max(-1e12, std::min(x * m_scaleX, 1e12)));
}

long long DeviceApi::ToScreenY(double y) const {
    return std::llround(std::max(-1e12, std::min(y * m_scaleY, 1e12)));
}

int DeviceApi::FromScreenX(int x) const {
    return x < 0 ? x : int(std::lround(x / m_scaleX));
}

int DeviceApi::FromScreenY(int y) const {
    return y < 0 ? y : int(std::lround(y / m_scaleY));
}

void DeviceApi::SetScale(double width, double height) {
    if (!m_screen.bits.empty() && width > 0 && height > 0) {
        m_scaleX = m_screen.width / width;
        m_scaleY = m_screen.height / height;
    }
}

ScreenRect DeviceApi::RangeArgs(lua_State* L, int first, const BgrView& screen) {
    double v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = luaL_checknumber(L, first + i);
    if (v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0)
        return SearchRange(0, 0, 0, 0, screen.width, screen.height);
    return SearchRange(ToScreenX(v[0]), ToScreenY(v[1]), ToScreenX(v[2]), ToScreenY(v[3]),
                       screen.width, screen.height);
}

bool DeviceApi::InsideWork(const std::string& path, std::string* relative) const {
    if (path.empty())
        return false;
    if (path[0] != '/') {
        *relative = path;
        return true;
    }
    std::string prefix = m_workPath + "/";
    if (m_workPath.empty() || path.compare(0, prefix.size(), prefix) != 0)
        return false;
    *relative = path.substr(prefix.size());
    return !relative->empty();
}

int DeviceApi::OpenWorkFile(const std::string& path, const char* mode) const {
    std::string relative;
    if (InsideWork(path, &relative))
        return OpenInsideFolder(m_workFd, relative, mode);
    errno = EACCES;
    return -1;
}

bool DeviceApi::ReadWorkFile(const std::string& path, std::string* bytes,
                             std::string* error) const {
    int fd = OpenWorkFile(path, "r");
    struct stat info {};
    if (fd >= 0 && fstat(fd, &info) == 0 && info.st_size > kMaxWorkFileBytes) {
        close(fd);
        *error = path + ": 文件过大";
        return false;
    }
    bool ok = fd >= 0;
    if (ok) {
        bytes->resize(size_t(info.st_size));
        ok = MoveAll(bytes->data(), bytes->size(),
                     [fd](char* at, size_t left) { return read(fd, at, left); });
    }
    if (!ok)
        *error = path + ": " + std::strerror(errno);
    if (fd >= 0)
        close(fd);
    return ok;
}

bool DeviceApi::WriteWorkFile(const std::string& path, const std::string& bytes,
                              std::string* error) const {
    int fd = OpenWorkFile(path, "w");
    bool ok = fd >= 0 && MoveAll(bytes.data(), bytes.size(),
                                 [fd](const char* at, size_t left) { return write(fd, at, left); });
    if (!ok)
        *error = path + ": " + std::strerror(errno);
    if (fd >= 0 && close(fd) != 0 && ok) {
        *error = path + ": " + std::strerror(errno);
        ok = false;
    }
    return ok;
}

std::vector<std::pair<std::string, const std::string*>> DeviceApi::ResourcePackages() const {
    std::vector<std::pair<std::string, const std::string*>> packages;
    if (!m_package)
        return packages;
    const std::string folder = kResourceFolder;
    for (const auto& [name, bytes] : m_package->files) {
        if (name.compare(0, folder.size(), folder) != 0 || name.size() == folder.size())
            continue;
        auto entry = std::make_pair(name.substr(folder.size()), &bytes);
        if (name == m_package->resourceEntry)
            packages.insert(packages.begin(), entry);
        else
            packages.push_back(entry);
    }
    return packages;
}

uint64_t DeviceApi::Random() {
    // splitmix64
    uint64_t z = (m_random += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void DeviceApi::AddTimer(lua_State* L, int functionIndex, int argumentCount, double ms) {
    functionIndex = lua_absindex(L, functionIndex);
    lua_createtable(L, argumentCount + 1, 1);
    for (int i = 0; i <= argumentCount; ++i) {
        lua_pushvalue(L, functionIndex + i);
        lua_rawseti(L, -2, i + 1);
    }
    lua_pushinteger(L, argumentCount);
    lua_setfield(L, -2, "n");
    auto timer = std::make_unique<Timer>();
    timer->dueMs = MonotonicMs() + std::max(0.0, ms);
    timer->order = ++m_timersSet;
    timer->call = luaL_ref(L, LUA_REGISTRYINDEX);
    m_timers.push_back(std::move(timer));
}

void DeviceApi::FireDueTimers(lua_State* L) {
    while (!m_timers.empty()) {
        double now = MonotonicMs();
        auto due = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
            if ((*it)->dueMs <= now &&
                (due == m_timers.end() || (*it)->dueMs < (*due)->dueMs ||
                 ((*it)->dueMs == (*due)->dueMs && (*it)->order < (*due)->order)))
                due = it;
        if (due == m_timers.end())
            break;
        int call = (*due)->call;
        m_timers.erase(due);
        lua_rawgeti(L, LUA_REGISTRYINDEX, call);
        luaL_unref(L, LUA_REGISTRYINDEX, call);
        lua_getfield(L, -1, "n");
        int count = int(lua_tointeger(L, -1));
        lua_pop(L, 1);
        for (int i = 1; i <= count + 1; ++i)
            lua_rawgeti(L, -i, i);
        lua_remove(L, -(count + 2)); // the table
        lua_call(L, count, 0);
    }
}

void DeviceApi::Sleep(lua_State* L, double ms) {
    double until = MonotonicMs() + (ms > 0 ? ms : 0);
    for (;;) {
        FireDueTimers(L);
        double wake = until;
        for (const auto& timer : m_timers)
            wake = std::min(wake, timer->dueMs);
        if (!WaitUnlessStopped(wake))
            RaiseRunStop(L);
        if (wake >= until && MonotonicMs() >= until)
            break;
    }
    FireDueTimers(L);
}

void CheckArguments(lua_State* L, const char* args) {
    bool optional = false;
    int index = 0;
    for (const char* a = args; *a; ++a) {
        if (*a == '|') {
            optional = true;
            continue;
        }
        ++index;
        if (optional && lua_isnoneornil(L, index))
            continue;
        switch (*a) {
        case 'n':
            luaL_checknumber(L, index);
            break;
        case 'i':
            luaL_checkinteger(L, index);
            break;
        case 's':
            luaL_checkstring(L, index);
            break;
        case 'k':
            if (lua_type(L, index) == LUA_TNUMBER)
                luaL_checkinteger(L, index);
            else
                luaL_checkstring(L, index);
            break;
        case 'f':
            luaL_checktype(L, index, LUA_TFUNCTION);
            break;
        default:
            luaL_checkany(L, index);
        }
    }
}

namespace {

int LoggedCall(lua_State* L) {
    const char* name = lua_tostring(L, lua_upvalueindex(1));
    CheckArguments(L, lua_tostring(L, lua_upvalueindex(2)));
    DeviceApi::Of(L).LogCall(L, name);
    return 0;
}

} // namespace

void RegisterLogged(lua_State* L, const LoggedFunction* functions, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        lua_pushstring(L, functions[i].name);
        lua_pushstring(L, functions[i].args);
        lua_pushcclosure(L, LoggedCall, 2);
        lua_setglobal(L, functions[i].name);
    }
}
