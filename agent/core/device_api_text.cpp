// Text recognition: dictionaries of the screen tools' dictionary editor, read from the package's
// resource packages (or the run folder), recognised on the stand-in's screen.

#include <lua.hpp>

#include "agent/core/device_api.h"

namespace {

// The dictionary file's bytes: "res/NAME" (or NAME) in a resource package, the entry package
// first, else the file in the run folder. False with a reason.
bool FindDictionary(DeviceApi& api, const std::string& name, std::string* bytes,
                    std::string* error) {
    for (const auto& [package, archive] : api.ResourcePackages()) {
        std::map<std::string, std::string> files;
        std::string unreadable;
        if (!UnpackArchive(reinterpret_cast<const uint8_t*>(archive->data()), archive->size(),
                           &files, &unreadable))
            continue;
        for (const std::string& entry : {"res/" + name, name}) {
            auto found = files.find(entry);
            if (found != files.end()) {
                *bytes = std::move(found->second);
                return true;
            }
        }
    }
    if (api.ReadWorkFile(name, bytes, error))
        return true;
    *error = name + ": 资源文件和工作目录中都没有这个字库";
    return false;
}

int SetDict(lua_State* L) {
    DeviceApi& api = DeviceApi::Of(L);
    lua_Integer index = luaL_checkinteger(L, 1);
    const char* name = luaL_checkstring(L, 2);
    bool loaded = false;
    {
        std::string bytes, error;
        std::vector<DictGlyph> glyphs;
        loaded = FindDictionary(api, name, &bytes, &error) && LoadGlyphs(bytes, &glyphs, &error);
        if (loaded)
            api.Dictionaries()[index] = std::move(glyphs);
        else
            api.Log(std::string("setDict(") + std::to_string(index) + ",\"" + name +
                    "\"): " + error);
    }
    lua_pushboolean(L, loaded);
    return 1;
}

int UseDict(lua_State* L) {
    DeviceApi::Of(L).DictInUse() = luaL_checkinteger(L, 1);
    return 0;
}

// The dictionary in use; raises an error naming the function without one.
const std::vector<DictGlyph>& DictInUse(lua_State* L, DeviceApi& api, const char* name) {
    auto found = api.Dictionaries().find(api.DictInUse());
    if (found == api.Dictionaries().end())
        luaL_error(L, "%s: 没有选用已加载的字库(先用setDict加载, 再用useDict选用)", name);
    return found->second;
}

// What ocr and findStr start from: the dictionary in use, the screen and the call's range.
struct TextCall {
    const std::vector<DictGlyph>* glyphs;
    BgrView screen;
    ScreenRect range;
};

TextCall StartTextCall(lua_State* L, DeviceApi& api, const char* name) {
    TextCall call;
    call.glyphs = &DictInUse(L, api, name);
    call.screen = api.Screen(L, name);
    call.range = api.RangeArgs(L, 1, call.screen);
    return call;
}

// Recognises the call's range; pushes the reason and returns false when the work ran out.
bool Recognise(lua_State* L, const char* name, const std::vector<DictGlyph>& glyphs,
               const ScreenRect& range, const BgrView& screen, const char* colors,
               double similarity, std::vector<TextLine>* lines) {
    WorkBudget budget{kScriptRecognitionWork};
    if (RecogniseGlyphs(screen, range, glyphs, colors, similarity, &budget, lines))
        return true;
    lua_pushfstring(L, "%s: 识别的工作量超出上限, 请缩小范围或提高相似度", name);
    return false;
}

int Ocr(lua_State* L) {
    DeviceApi& api = DeviceApi::Of(L);
    const char* colors = luaL_checkstring(L, 5);
    double similarity = luaL_checknumber(L, 6);
    TextCall call = StartTextCall(L, api, "ocr");
    bool done = false;
    {
        std::vector<TextLine> lines;
        done =
            Recognise(L, "ocr", *call.glyphs, call.range, call.screen, colors, similarity, &lines);
        std::string text = done ? LinesText(lines, *call.glyphs) : "";
        if (done && text.empty())
            lua_pushnil(L);
        else if (done)
            lua_pushlstring(L, text.data(), text.size());
    }
    return done ? 1 : RaiseWithPosition(L);
}

int FindStr(lua_State* L) {
    DeviceApi& api = DeviceApi::Of(L);
    const char* texts = luaL_checkstring(L, 5);
    const char* colors = luaL_checkstring(L, 6);
    double similarity = luaL_checknumber(L, 7);
    TextCall call = StartTextCall(L, api, "findStr");
    bool done = false;
    TextHit hit;
    {
        std::vector<TextLine> lines;
        done = Recognise(L, "findStr", *call.glyphs, call.range, call.screen, colors, similarity,
                         &lines);
        if (done)
            hit = FindText(lines, *call.glyphs, texts);
    }
    if (!done)
        return RaiseWithPosition(L);
    lua_pushinteger(L, hit.index);
    lua_pushinteger(L, api.FromScreenX(hit.x));
    lua_pushinteger(L, api.FromScreenY(hit.y));
    return 3;
}

} // namespace

void OpenTextFunctions(lua_State* L) {
    lua_register(L, "setDict", SetDict);
    lua_register(L, "useDict", UseDict);
    lua_register(L, "ocr", Ocr);
    lua_register(L, "findStr", FindStr);
}
