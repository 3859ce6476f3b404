// Screen and colour functions: on the stand-in's screen picture, which never changes, so a kept
// capture is the picture itself.

#include <lua.hpp>

#include "agent/core/device_api.h"
#include "agent/core/screen_picture.h"
#include "base/text_util.h"

namespace {

constexpr uint64_t kPictureSearchWork = uint64_t{4} << 30;

const uint8_t* PixelAt(const BgrView& screen, long long x, long long y) {
    return screen.Row(int(y)) + ptrdiff_t(x) * screen.bytesPerPixel;
}

bool OnScreen(const BgrView& screen, long long x, long long y) {
    return x >= 0 && y >= 0 && x < screen.width && y < screen.height;
}

int Slack(lua_State* L, int index) {
    return SimilaritySlack(luaL_checknumber(L, index));
}

int PushHit(lua_State* L, const DeviceApi& api, int x, int y) {
    lua_pushinteger(L, api.FromScreenX(x));
    lua_pushinteger(L, api.FromScreenY(y));
    return 2;
}

// Points of the script in screen coordinates (offsets of findMultiColor scale alike).
void ScalePoints(const DeviceApi& api, std::vector<ColorPoint>* points) {
    for (ColorPoint& point : *points) {
        point.x = int(api.ToScreenX(point.x));
        point.y = int(api.ToScreenY(point.y));
    }
}

// Each function reads its arguments before it makes objects of its own: a Lua error raised
// while they live would leave them undestroyed.

int SetScreenScale(lua_State* L) {
    DeviceApi& api = DeviceApi::Of(L);
    double width = luaL_checknumber(L, 1), height = luaL_checknumber(L, 2);
    luaL_argcheck(L, width > 0, 1, "width must be positive");
    luaL_argcheck(L, height > 0, 2, "height must be positive");
    api.Screen(L, "setScreenScale");
    api.SetScale(width, height);
    return 0;
}

int KeepCapture(lua_State*) {
    return 0;
}

int SnapShot(lua_State* L) {
    DeviceApi& api = DeviceApi::Of(L);
    const char* path = luaL_checkstring(L, 1);
    BgrView screen = api.Screen(L, "snapShot");
    if (!lua_isnoneornil(L, 2)) {
        ScreenRect part = api.RangeArgs(L, 2, screen);
        if (part.Empty()) {
            lua_pushboolean(L, 0);
            return 1;
        }
        screen.top = screen.Row(part.top) + ptrdiff_t(part.left) * screen.bytesPerPixel;
        screen.width = part.Width();
        screen.height = part.Height();
    }
    bool ok = false;
    {
        std::string png, error;
        ok = EncodePng(screen, &png) && api.WriteWorkFile(path, png, &error);
    }
    lua_pushboolean(L, ok);
    return 1;
}

int GetPixelColor(lua_State* L) {
    DeviceApi& api = DeviceApi::Of(L);
    long long x = api.ToScreenX(luaL_checknumber(L, 1));
    long long y = api.ToScreenY(luaL_checknumber(L, 2));
    BgrView screen = api.Screen(L, "getPixelColor");
    lua_pushinteger(L,
                    OnScreen(screen, x, y) ? lua_Integer(PixelColor(screen, int(x), int(y))) : -1);
    return 1;
}

int ColorDiff(lua_State* L) {
    auto a = uint32_t(luaL_checkinteger(L, 1)), b = uint32_t(luaL_checkinteger(L, 2));
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    lua_pushinteger(L, most);
    return 1;
}

int ColorToRgb(lua_State* L) {
    auto color = uint32_t(luaL_checkinteger(L, 1));
    lua_pushinteger(L, color & 0xFF);
    lua_pushinteger(L, (color >> 8) & 0xFF);
    lua_pushinteger(L, (color >> 16) & 0xFF);
    return 3;
}

int CmpColor(lua_State* L) {
    DeviceApi& api = DeviceApi::Of(L);
    long long x = api.ToScreenX(luaL_checknumber(L, 1));
    long long y = api.ToScreenY(luaL_checknumber(L, 2));
    const char* colors = luaL_checkstring(L, 3);
    int slack = Slack(L, 4);
    BgrView screen = api.Screen(L, "cmpColor");
    bool same = OnScreen(screen, x, y) &&
                MatchingColor(PixelAt(screen, x, y), ParseColorText(colors), slack) >= 0;
    lua_pushinteger(L, same ? 1 : 0);
    return 1;
}

int GetColorNum(lua_State* L) {
    DeviceApi& api = DeviceApi::Of(L);
    const char* colors = luaL_checkstring(L, 5);
    int slack = Slack(L, 6);
    BgrView screen = api.Screen(L, "getColorNum");
    ScreenRect range = api.RangeArgs(L, 1, screen);
    lua_pushinteger(L, CountColor(screen, range, ParseColorText(colors), slack));
    return 1;
}

int CmpColorEx(lua_State* L) {
    DeviceApi& api = DeviceApi::Of(L);
    const char* text = luaL_checkstring(L, 1);
    int slack = Slack(L, 2);
    BgrView screen = api.Screen(L, "cmpColorEx");
    int same = -1;
    {
        std::vector<ColorPoint> points;
        if (ParseColorPoints(text, &points)) {
            ScalePoints(api, &points);
            same = ComparePoints(screen, points, slack);
        }
    }
    if (same < 0)
        return luaL_error(L, "cmpColorEx: 颜色格式错误, 应为\"x|y|颜色,x|y|颜色\"");
    lua_pushinteger(L, same);
    return 1;
}

int FindMultiColorFn(lua_State* L) {
    DeviceApi& api = DeviceApi::Of(L);
    const char* first = luaL_checkstring(L, 5);
    const char* offsets = luaL_checkstring(L, 6);
    int direction = int(luaL_checkinteger(L, 7));
    int slack = Slack(L, 8);
    BgrView screen = api.Screen(L, "findMultiColor");
    ScreenRect range = api.RangeArgs(L, 1, screen);
    bool readable = false;
    ColorHit hit;
    {
        std::vector<ColorPoint> others;
        readable = ParseOffsetPoints(offsets, &others);
        if (readable) {
            ScalePoints(api, &others);
            hit = FindMultiColor(screen, range, ParseColorText(first), others, direction, slack);
        }
    }
    if (!readable)
        return luaL_error(L, "findMultiColor: 颜色格式错误, 应为\"x偏移|y偏移|颜色|...\"");
    return PushHit(L, api, hit.x, hit.y);
}

int FindColorFn(lua_State* L) {
    DeviceApi& api = DeviceApi::Of(L);
    const char* colors = luaL_checkstring(L, 5);
    int direction = int(luaL_checkinteger(L, 6));
    int slack = Slack(L, 7);
    BgrView screen = api.Screen(L, "findColor");
    ScreenRect range = api.RangeArgs(L, 1, screen);
    ColorHit hit = FindColor(screen, range, ParseColorText(colors), direction, slack);
    PushHit(L, api, hit.x, hit.y);
    lua_pushinteger(L, hit.index);
    return 3;
}

// The pictures of a findPic call ("a.png|b.png"), read from the run folder; false with a reason.
bool ReadPictures(DeviceApi& api, const std::string& names, std::vector<BgrImage>* pictures,
                  std::string* error) {
    std::vector<std::string> files(1);
    for (char c : names) {
        if (c == '|')
            files.emplace_back();
        else
            files.back() += c;
    }
    for (const std::string& file : files) {
        std::string bytes;
        BgrImage picture;
        if (!api.ReadWorkFile(file, &bytes, error))
            return false;
        if (!DecodePng(bytes, &picture, error)) {
            *error = file + ": " + *error;
            return false;
        }
        pictures->push_back(std::move(picture));
    }
    return true;
}

int FindPictures(lua_State* L, const char* name, bool all) {
    DeviceApi& api = DeviceApi::Of(L);
    const char* names = luaL_checkstring(L, 5);
    auto delta = uint32_t(HexToInt(luaL_checkstring(L, 6)));
    int direction = all ? 0 : int(luaL_checkinteger(L, 7));
    double similarity = luaL_checknumber(L, all ? 7 : 8);
    BgrView screen = api.Screen(L, name);
    ScreenRect range = api.RangeArgs(L, 1, screen);
    std::vector<PictureHit> hits;
    int failed = 0; // the reason is pushed, to be raised once the pictures are gone
    {
        std::vector<BgrImage> pictures;
        std::string error;
        WorkBudget budget{kPictureSearchWork};
        if (!ReadPictures(api, names, &pictures, &error)) {
            lua_pushfstring(L, "%s: %s", name, error.c_str());
            failed = 1;
        } else if (!::FindPictures(screen, range, pictures, delta, similarity, direction, all,
                                   &budget, &hits)) {
            lua_pushfstring(L, "%s: 找图的工作量超出上限, 请缩小范围或提高相似度", name);
            failed = 1;
        }
    }
    if (failed) {
        std::vector<PictureHit>().swap(hits);
        return RaiseWithPosition(L);
    }
    if (!all) {
        PictureHit hit = hits.empty() ? PictureHit{} : hits.front();
        PushHit(L, api, hit.x, hit.y);
        lua_pushinteger(L, hit.index);
        return 3;
    }
    lua_createtable(L, int(hits.size()), 0);
    for (size_t i = 0; i < hits.size(); ++i) {
        lua_createtable(L, 0, 3);
        lua_pushinteger(L, hits[i].index);
        lua_setfield(L, -2, "index");
        lua_pushinteger(L, api.FromScreenX(hits[i].x));
        lua_setfield(L, -2, "x");
        lua_pushinteger(L, api.FromScreenY(hits[i].y));
        lua_setfield(L, -2, "y");
        lua_rawseti(L, -2, lua_Integer(i + 1));
    }
    return 1;
}

int FindPic(lua_State* L) {
    return FindPictures(L, "findPic", false);
}

int FindPicEx(lua_State* L) {
    return FindPictures(L, "findPicEx", true);
}

} // namespace

void OpenScreenFunctions(lua_State* L) {
    static const luaL_Reg kFunctions[] = {
        {"setScreenScale", SetScreenScale},
        {"keepCapture", KeepCapture},
        {"releaseCapture", KeepCapture},
        {"snapShot", SnapShot},
        {"getPixelColor", GetPixelColor},
        {"colorDiff", ColorDiff},
        {"colorToRGB", ColorToRgb},
        {"cmpColor", CmpColor},
        {"getColorNum", GetColorNum},
        {"cmpColorEx", CmpColorEx},
        {"findMultiColor", FindMultiColorFn},
        {"findColor", FindColorFn},
        {"findPic", FindPic},
        {"findPicEx", FindPicEx},
    };
    for (const luaL_Reg& function : kFunctions)
        lua_register(L, function.name, function.func);
}
