#include "luamodel/symbol_library.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/gbk.h"
#include "resources/embedded_resources.h"

namespace {

using Names = std::vector<std::string>;

struct CategoryRow {
    const char* name;
    int kind;
    Names elements;
};

// The library as the editor documents it: categories and elements in document order.
const std::vector<CategoryRow>& ExpectedLibrary() {
    static const std::vector<CategoryRow> rows = {
        {"数学方法",
         kSymbolFunction,
         {"math.abs",    "math.asin",      "math.acos",  "math.atan",  "math.ceil",
          "math.cos",    "math.deg",       "math.exp",   "math.floor", "math.log",
          "math.max",    "math.min",       "math.fmod",  "math.modf",  "math.randomseed",
          "math.random", "math.rad",       "math.sin",   "math.sqrt",  "math.tan",
          "math.pi",     "math.tointeger", "math.type ", "math.ult",   "math.pi"}},
        {"文件方法",
         kSymbolFunction,
         {"io.open", "io.input", "io.output", "io.read", "io.write", "io.lines"}},
        {"时间方法",
         kSymbolFunction,
         {"systemTime", "getNetWorkTime", "tickCount", "os.date", "os.time"}},
        {"数组方法",
         kSymbolFunction,
         {"#", "table.concat", "table.insert", "table.remove", "table.sort"}},
        {"字符串方法",
         kSymbolFunction,
         {"string.upper", "string.lower", "string.find", "string.reverse", "string.format",
          "string.char", "string.char", "string.len", "string.rep", "utf8.inStrRev", "utf8.inStr",
          "utf8.strReverse", "utf8.length", "utf8.right", "utf8.left", "utf8.mid", "utf8.strCut"}},
        {"基础语句",
         kSymbolFunction,
         {"require", "goto", "break", "return", "if..then..end", "if..then..else..end",
          "if..then..elseif..then..else..end", "while..do..end", "repeat..until", "for..do..end",
          "function..end"}},
        {"设备方法",
         kSymbolFunction,
         {"getCpuArch",
          "getSdPath",
          "setControlBarPos",
          "getWorkPath",
          "getLibPath",
          "setControlBarPos",
          "getApkVerInt",
          "vibrate",
          "getSubscriberId",
          "getSimSerialNumber",
          "getDisplayDpi",
          "getBatteryLevel",
          "getUIConfig",
          "resetUIConfig",
          "getNumberConfig",
          "getStringConfig",
          "setStringConfig",
          "setNumberConfig",
          "playAudio",
          "stopAudio",
          "installApk",
          "stopAudio",
          "getDeviceId",
          "runApp",
          "stopApp",
          "frontAppName",
          "appIsFront",
          "readPasteboard",
          "writePasteboard",
          "appIsRunning",
          "rnd",
          "MD5",
          "sendSms",
          "phoneCall",
          "getDisplaySize",
          "getDisplayRotate",
          "extractAssets",
          "setTimer",
          "setBTEnable",
          "setWifiEnable",
          "setAirplaneMode",
          "sleep",
          "print",
          "lockScreen",
          "unLockScreen",
          "exitScript"}},
        {"图色方法",
         kSymbolFunction,
         {"setScreenScale", "keepCapture", "releaseCapture", "snapShot", "getPixelColor",
          "colorDiff", "colorToRGB", "cmpColor", "getColorNum", "cmpColorEx", "findMultiColor",
          "findColor", "findStr", "ocr", "setDict", "useDict", "findPicEx", "findPic"}},
        {"网络方法",
         kSymbolFunction,
         {"httpGet", "httpPost", "asynHttpPost", "asynHttpGet", "downloadFile", "uploadFile"}},
        {"触控方法",
         kSymbolFunction,
         {"inputText", "tap", "touchDown", "touchUp", "touchMove", "touchMoveEx", "swipe",
          "keyPress", "keyDown", "keyUp", "catchTouchPoint"}},
        {"交互方法", kSymbolFunction, {"closeWindow",
                                       "getViewVisible",
                                       "setViewVisible",
                                       "getViewEnable",
                                       "setViewEnable",
                                       "getButtonText",
                                       "setButtonText",
                                       "setEditText",
                                       "setLableText",
                                       "setDropSel",
                                       "setRadioGroupSel",
                                       "setCheckGroupSel",
                                       "getEditText",
                                       "getLableText",
                                       "getDropSel",
                                       "getRadioGroupSel",
                                       "getCheckGroupSel",
                                       "setUIConfig",
                                       "toast",
                                       "hideToast",
                                       "showUI",
                                       "createHUD",
                                       "showHUD",
                                       "hideHUD"}},
        {"UI相关标签",
         kSymbolUiElement,
         {"窗口", "标签页", "水平布局", "垂直布局", "按钮", "下拉框", "多选框", "输入框", "文本框",
          "单选框", "选项"}},
    };
    return rows;
}

// UI elements in the trie's collection order (ascending UTF-16 code units).
const Names kUiElementsInTrieOrder = {"下拉框", "单选框",   "垂直布局", "多选框", "按钮", "文本框",
                                      "标签页", "水平布局", "窗口",     "输入框", "选项"};

std::string_view Resource() {
    return FindEmbeddedResource("symbols.xml");
}

std::vector<Symbol> ReadResource() {
    std::vector<Symbol> symbols;
    const SymbolXmlResult result =
        ReadSymbolXml(Resource(), SymbolXmlSource::kLibrary,
                      [&symbols](Symbol&& s) { symbols.push_back(std::move(s)); });
    EXPECT_EQ(result.status, SymbolXmlStatus::kOk) << result.error;
    EXPECT_EQ(result.skipped, 0u);
    return symbols;
}

// The library every test of this file reads, loaded once.
const SymbolLibrary& Library() {
    static SymbolLibrary library;
    static const bool loaded = library.LoadBuiltinSymbols();
    EXPECT_TRUE(loaded);
    return library;
}

const Symbol* Builtin(const std::string& name) {
    for (trie_data* p : Library().Trie().FindByPrefix(SymbolKey(name))) {
        auto* symbol = static_cast<Symbol*>(p);
        if (symbol->name == name)
            return symbol;
    }
    return nullptr;
}

Names NamesOf(const std::vector<Symbol*>& list) {
    Names names;
    for (const Symbol* s : list)
        names.push_back(s->name);
    return names;
}

class SymbolLibraryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_FALSE(Library().empty()); }
};

TEST_F(SymbolLibraryTest, ResourceIsGbkWithCrLfLinesDespiteItsDeclaration) {
    const std::string_view bytes = Resource();
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.substr(0, 38), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_FALSE(IsValidUtf8(bytes));
    EXPECT_NE(bytes.find(Utf8ToGbk("<category name=\"数学方法\" type=\"function\">")),
              std::string_view::npos);
    for (std::size_t i = bytes.find('\n'); i != std::string_view::npos; i = bytes.find('\n', i + 1))
        ASSERT_EQ(bytes[i - 1], '\r') << "bare line feed at byte " << i;
}

TEST_F(SymbolLibraryTest, CategoriesAndElementsInDocumentOrder) {
    const std::vector<Symbol> symbols = ReadResource();
    std::vector<CategoryRow> got;
    for (const Symbol& s : symbols) {
        if (got.empty() || s.category != got.back().name)
            got.push_back({nullptr, s.kind, {}});
        if (!got.back().name)
            got.back().name = s.category.c_str();
        EXPECT_EQ(s.kind, got.back().kind) << s.name;
        got.back().elements.push_back(s.name);
    }
    const std::vector<CategoryRow>& want = ExpectedLibrary();
    ASSERT_EQ(got.size(), 12u);
    std::size_t total = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_STREQ(got[i].name, want[i].name);
        EXPECT_EQ(got[i].kind, want[i].kind) << want[i].name;
        EXPECT_EQ(got[i].elements, want[i].elements) << want[i].name;
        total += got[i].elements.size();
    }
    EXPECT_EQ(total, 185u);
}

TEST_F(SymbolLibraryTest, TrieHoldsFirstOccurrenceOfEachName) {
    EXPECT_EQ(Library().Trie().size(), 181u);
    EXPECT_EQ(Library().Trie().GetAll().size(), 181u);
    // The four names that occur twice keep the first element's texts.
    std::map<std::string, const Symbol*> first;
    const std::vector<Symbol> symbols = ReadResource();
    for (const Symbol& s : symbols)
        first.emplace(s.name, &s);
    EXPECT_EQ(first.size(), 181u);
    for (const char* name : {"math.pi", "string.char", "setControlBarPos", "stopAudio"}) {
        const Symbol* stored = Builtin(name);
        ASSERT_NE(stored, nullptr) << name;
        EXPECT_EQ(stored->tip, first.at(name)->tip) << name;
        EXPECT_EQ(stored->demo, first.at(name)->demo) << name;
        int later = 0;
        for (const Symbol& s : symbols)
            later += s.name == name && s.tip != stored->tip;
        EXPECT_EQ(later, 1) << name << ": the second element should read differently";
    }
    // Loading again changes nothing: every name is already taken.
    SymbolLibrary twice;
    ASSERT_TRUE(twice.LoadBuiltinSymbols());
    trie_data* before = twice.Trie().GetAll().front();
    ASSERT_TRUE(twice.LoadBuiltinSymbols());
    EXPECT_EQ(twice.Trie().size(), 181u);
    EXPECT_EQ(twice.Trie().GetAll().front(), before);
}

TEST_F(SymbolLibraryTest, StatementAndCallData) {
    const std::pair<const char*, const char*> cases[] = {
        {"require", "require(\"lib\")"},
        {"goto", "goto"},
        {"break", "break"},
        {"return", "return"},
        {"if..then..end", "if then\n\nend"},
        {"if..then..else..end", "if then\nelse\nend"},
        {"if..then..elseif..then..else..end", "if then\nelseif then\nelse\nend"},
        {"while..do..end", "while do\nend"},
        {"repeat..until", "repeat\nuntil"},
        {"for..do..end", "for i=1,100 do\n  print(\"i:\",i)\nend"},
        {"function..end", "function \nend"},
        {"tap", "tap(100,100)"},
    };
    for (const auto& [name, data] : cases) {
        const Symbol* s = Builtin(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->data, data) << name;
    }
}

TEST_F(SymbolLibraryTest, UiElementFragments) {
    const std::pair<const char*, const char*> cases[] = {
        {"窗口",
         "<窗口\n\t宽度=\"600\"\n\t高度=\"600\"\n\t显示确认按钮=\"true\"\n\t显示标题栏="
         "\"true\"\n\t标题=\"窗口标题\"\n\t标签头高度=\"-2\"\n\t配置文件=\"main."
         "config\"\n\t标签头背景=\"#ffffffff\"\n\t标签头字体大小=\"16\"\n\t标签头选中字体颜色=\"#"
         "ffff3377\"\n\t标签头字体默认颜色=\"#ff3355ff\">\n\t<标签页\n\t\t标题=\"界面1\"\n\t\t背景="
         "\"#ffffffff\">\n\t\t<水平布局\n\t\t\tid=\"idhor\"\n\t\t\t宽度=\"-1\"\n\t\t\t高度=\"-"
         "1\"\n\t\t\t对齐=\"居中\"\n\t\t\t背景=\"#002222222\">\n\t\t\t<文本框 id=\"idtext\" "
         "默认值=\"欢迎使用Quobin\" 文字大小=\"30\" 高度=\"-1\" 宽度=\"-2\" "
         "边距=\"0,0,0,0\"/>\n\t\t</水平布局>\n\t</标签页>\n</窗口>"},
        {"标签页", "<标签页\n\t标题=\"界面1\"\n\t背景=\"#ffffffff\">\n</标签页>"},
        {"水平布局", "<水平布局\n\tid=\"idLayoutHor1\"\n\t宽度=\"-1\"\n\t高度=\"500\"\n\t背景=\"#"
                     "002222222\">\n</水平布局>"},
        {"垂直布局", "<垂直布局\n\tid=\"idLayoutVer1\"\n\t宽度=\"-1\"\n\t高度=\"500\"\n\t背景=\"#"
                     "002222222\">\n</垂直布局>"},
        {"按钮", "<按钮 id=\"idButton\" 标题=\"点击我\" 宽度=\"-2\" 高度=\"-2\"/>"},
        {"下拉框",
         "<下拉框\n\tid=\"idSelect1\"\n\t宽度=\"100\"\n\t边距=\"0,0,0,0\"\n\t默认值=\"0\">\n\t<"
         "选项 文本=\"选项1\"/>\n\t<选项 文本=\"选项2\"/>\n\t<选项 文本=\"选项3\"/>\n</下拉框>"},
        {"多选框",
         "<多选框\n\tid=\"idCheckbox\"\n\t默认值=\"1@2\">\n\t<选项 文本=\"选项1\"/>\n\t<选项 "
         "文本=\"选项2\"/>\n\t<选项 文本=\"选项3\"/>\n\t<选项 文本=\"选项4\"/>\n\t<选项 "
         "文本=\"选项5\"/>\n\t<选项 文本=\"选项6\"/>\n</多选框>"},
        {"输入框",
         "<输入框 id=\"idEdit1\" 输入类型=\"0\" 默认值=\"输入内容\" 文字大小=\"0\" 宽度=\"-1\" "
         "高度=\"80\" 边距=\"0,0,0,0\"/><!--输入类型: 0普通文本 1数字 2密码 默认不填是0-->"},
        {"文本框", "<文本框 id=\"idLabel1\" 默认值=\"显示内容\" 文字大小=\"0\" 高度=\"-1\" "
                   "宽度=\"-2\" 边距=\"0,0,0,0\"/>"},
        {"单选框",
         "<单选框\n\tid=\"idRadiobox\"\n\t默认值=\"2\">\n\t<选项 文本=\"选项1\"/>\n\t<选项 "
         "文本=\"选项2\"/>\n\t<选项 文本=\"选项3\"/>\n\t<选项 文本=\"选项4\"/>\n\t<选项 "
         "文本=\"选项5\"/>\n\t<选项 文本=\"选项6\"/>\n</单选框>"},
        {"选项", "<选项 文本=\"测试选项\"/>"},
    };
    for (const auto& [name, data] : cases) {
        const Symbol* s = Builtin(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->kind, kSymbolUiElement) << name;
        EXPECT_EQ(s->category, "UI相关标签") << name;
        EXPECT_EQ(s->data, data) << name;
        EXPECT_EQ(s->tip.rfind(std::string("标签名称:") + name + "\n", 0), 0u) << name;
    }
}

// Every function documents itself: a tip in the library's layout, call text and an example that
// the Lua 5.3 compiler accepts.
TEST_F(SymbolLibraryTest, EveryFunctionHasTipDataAndCompilingDemo) {
    std::unique_ptr<lua_State, void (*)(lua_State*)> lua(luaL_newstate(), lua_close);
    std::vector<Symbol*> functions;
    ASSERT_EQ(Library().GetSymbolsOfKind(functions, kSymbolFunction), 170u);
    for (const Symbol* s : functions) {
        SCOPED_TRACE(s->name);
        const bool statement = s->category == "基础语句";
        const std::string label = statement ? "语句名称:" : "方法名称:";
        EXPECT_EQ(s->tip.rfind(label + s->name + "\n", 0), 0u);
        EXPECT_NE(s->tip.find("\n功能:"), std::string::npos);
        EXPECT_NE(s->tip.find("\n语法:"), std::string::npos);
        if (!statement) {
            EXPECT_NE(s->tip.find("\n参数说明:"), std::string::npos);
            EXPECT_NE(s->tip.find("\n返回值:"), std::string::npos);
            // The call text starts with the function's own name.
            const std::string bare = s->name.substr(0, s->name.find_last_not_of(' ') + 1);
            EXPECT_EQ(s->data.rfind(bare, 0), 0u) << s->data;
        }
        EXPECT_FALSE(s->data.empty());
        EXPECT_FALSE(s->demo.empty());
        EXPECT_TRUE(IsValidUtf8(s->tip) && IsValidUtf8(s->demo) && IsValidUtf8(s->data));
        const int status = luaL_loadbuffer(lua.get(), s->demo.data(), s->demo.size(), "demo");
        EXPECT_EQ(status, LUA_OK) << lua_tostring(lua.get(), -1);
        lua_settop(lua.get(), 0);
    }
}

TEST_F(SymbolLibraryTest, FunctionPrefixQueries) {
    struct Case {
        const char* prefix;
        Names names;
    };
    const Case cases[] = {
        {"ta", {"table.concat", "table.insert", "table.remove", "table.sort", "tap"}},
        {"Tap", {}},
        {"tap", {"tap"}},
        {"math.pi", {"math.pi"}},
        {"math.t", {"math.tan", "math.tointeger", "math.type "}},
        {"math.type", {"math.type "}},
        {"utf8.inStr", {"utf8.inStrRev", "utf8.inStr"}},
        {"touch", {"touchDown", "touchMoveEx", "touchMove", "touchUp"}},
        {"find", {"findColor", "findMultiColor", "findPicEx", "findPic", "findStr"}},
        {"if", {"if..then..else..end", "if..then..elseif..then..else..end", "if..then..end"}},
        {"io.", {"io.input", "io.lines", "io.open", "io.output", "io.read", "io.write"}},
        {"#", {"#"}},
        {"按", {}},
        {"<", {}},
        {"zzz", {}},
        {"tap(", {}},
    };
    for (const Case& c : cases) {
        std::vector<Symbol*> list;
        EXPECT_EQ(Library().FindFunctionsByPrefix(c.prefix, list), c.names.size()) << c.prefix;
        EXPECT_EQ(NamesOf(list), c.names) << c.prefix;
    }
    std::vector<Symbol*> all;
    EXPECT_EQ(Library().FindFunctionsByPrefix("", all), 170u);
}

TEST_F(SymbolLibraryTest, UiElementPrefixQueries) {
    struct Case {
        const char* prefix;
        Names names;
    };
    const Case cases[] = {
        {"<", kUiElementsInTrieOrder},
        {"", kUiElementsInTrieOrder},
        {"<按", {}},
        {"按", {"按钮"}},
        {"多", {"多选框"}},
        {"窗口", {"窗口"}},
        {"窗口x", {}},
        {"ta", {}},
    };
    for (const Case& c : cases) {
        std::vector<Symbol*> list;
        EXPECT_EQ(Library().FindUiElementsByPrefix(c.prefix, list), c.names.size()) << c.prefix;
        EXPECT_EQ(NamesOf(list), c.names) << c.prefix;
    }
    std::vector<Symbol*> ui;
    Library().GetSymbolsOfKind(ui, kSymbolUiElement);
    EXPECT_EQ(NamesOf(ui), kUiElementsInTrieOrder);
}

TEST_F(SymbolLibraryTest, QueriesAppendToTheCallersList) {
    Symbol own;
    std::vector<Symbol*> list{&own};
    EXPECT_EQ(Library().FindFunctionsByPrefix("tap", list), 2u);
    EXPECT_EQ(Library().FindUiElementsByPrefix("<", list), 13u);
    EXPECT_EQ(Library().GetSymbolsOfKind(list, kSymbolGlobalVar), 13u);
    EXPECT_EQ(list.front(), &own);
}

// Plug-in descriptions load into their own trie; nothing they hold reaches the library.
TEST_F(SymbolLibraryTest, PluginDescriptionsNeverTouchTheLibrary) {
    const Symbol* print = Builtin("print");
    ASSERT_NE(print, nullptr);
    const std::string printTip = print->tip;
    SymbolTrie plugin;
    const std::string xml = "<symbol><category name=\"插件方法\" type=\"plugin\">"
                            "<element name=\"print\" data=\"print(1)\"><tip>mine</tip></element>"
                            "<element name=\"myFunc\" data=\"myFunc()\"/>"
                            "</category></symbol>";
    EXPECT_EQ(LoadSymbolsInto(plugin, Utf8ToGbk(xml), SymbolXmlSource::kPlugin).symbols, 2u);
    EXPECT_EQ(LoadSymbolsInto(plugin, "<symbol><category", SymbolXmlSource::kPlugin).status,
              SymbolXmlStatus::kMalformed);
    EXPECT_EQ(plugin.size(), 2u);
    EXPECT_EQ(Library().Trie().size(), 181u);
    EXPECT_EQ(Builtin("print"), print);
    EXPECT_EQ(print->tip, printTip);
    std::vector<Symbol*> list;
    EXPECT_EQ(FindSymbolsByPrefix(plugin, kSymbolPlugin, "my", list), 1u);
    EXPECT_EQ(Library().FindFunctionsByPrefix("my", list), 1u);
}

// One entry read straight from the resource is the library's entry of that name: the first of a
// name that occurs twice, and none when that first one is of another kind.
TEST_F(SymbolLibraryTest, OneBuiltinEntryWithoutALibrary) {
    struct Case {
        int kind;
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {kSymbolUiElement, "窗口", true},    {kSymbolFunction, "tap", true},
        {kSymbolFunction, "math.pi", true},  {kSymbolFunction, "stopAudio", true},
        {kSymbolFunction, "窗口", false},    {kSymbolUiElement, "tap", false},
        {kSymbolFunction, "nothing", false}, {kSymbolFunction, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data = "untouched";
        ASSERT_EQ(FindBuiltinSymbolData(c.kind, c.name, &data), c.found);
        if (c.found)
            EXPECT_EQ(data, Builtin(c.name)->data);
        else
            EXPECT_EQ(data, "untouched");
    }
}

} // namespace
