#include "project/core/plugin_gen.h"

#include <tinyxml2.h>

#include <filesystem>
#include <mutex>

#include "base/app_paths.h"
#include "base/file_util.h"
#include "base/text_util.h"
#include "editor/core/lua_formatter.h"
#include "editor/core/script_encoding.h"
#include "project/core/luac.h"
#include "project/core/plugin_file.h"

namespace fs = std::filesystem;

std::string ProposePluginPath(const std::string& scriptPath) {
    std::string title = GetFileTitleOfPath(scriptPath);
    if (title.empty())
        return std::string();
    return GetFolderOfPath(scriptPath) + title + ".luae";
}

std::string WithPluginExtension(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (path.empty() || name.find('.') != std::string::npos)
        return path;
    return path + ".luae";
}

std::map<std::string, Symbol> LoadPluginDescriptions(const std::string& pluginPath) {
    std::map<std::string, Symbol> symbols;
    std::error_code ec;
    if (pluginPath.empty() || !fs::is_regular_file(pluginPath, ec))
        return symbols;
    PluginFile plugin;
    if (plugin.LoadPluginFile(pluginPath))
        plugin.ParsePluginApi(&symbols);
    return symbols;
}

std::vector<std::string> CollectScriptFunctions(const std::string& scriptText) {
    LuaFormatter formatter;
    FormatLuaSource(formatter, scriptText);
    std::vector<std::string> names;
    names.reserve(formatter.functionNames.size());
    for (const std::string& name : formatter.functionNames)
        names.push_back(AnsiToUtf8(name));
    return names;
}

std::vector<PluginFunctionRow> BuildPluginRows(const std::string& scriptPath,
                                               const std::string& pluginPath) {
    std::map<std::string, Symbol> described = LoadPluginDescriptions(pluginPath);
    std::vector<PluginFunctionRow> rows;
    for (std::string& name : CollectScriptFunctions(ReadTextFile(scriptPath))) {
        PluginFunctionRow row;
        auto found = described.find(name);
        if (found != described.end()) {
            row.tip = found->second.tip;
            row.demo = found->second.demo;
        }
        row.name = std::move(name);
        rows.push_back(std::move(row));
    }
    return rows;
}

bool IsLegalFunctionInfoText(const std::string& text) {
    return text.find('<') == std::string::npos && text.find("/>") == std::string::npos;
}

bool ApplyFunctionInfo(PluginFunctionRow* row, const std::string& tip, const std::string& demo) {
    if (!IsLegalFunctionInfoText(tip) || !IsLegalFunctionInfoText(demo))
        return false;
    if (!tip.empty())
        row->tip = tip;
    if (!demo.empty())
        row->demo = demo;
    return true;
}

std::string FormatPluginDescription(const std::vector<PluginFunctionRow>& rows) {
    tinyxml2::XMLDocument doc;
    doc.InsertEndChild(
        doc.NewDeclaration("xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\""));
    tinyxml2::XMLElement* symbol = doc.NewElement("symbol");
    doc.InsertEndChild(symbol);
    tinyxml2::XMLElement* category = doc.NewElement("category");
    category->SetAttribute("name", Utf8ToAnsi(kPluginCategoryName).c_str());
    category->SetAttribute("type", "plugin");
    symbol->InsertEndChild(category);
    for (const PluginFunctionRow& row : rows) {
        tinyxml2::XMLElement* element = doc.NewElement("element");
        element->SetAttribute("name", Utf8ToAnsi(row.name).c_str());
        element->SetAttribute("data", "");
        tinyxml2::XMLElement* tip = doc.NewElement("tip");
        tip->SetText(Utf8ToAnsi(row.tip).c_str());
        element->InsertEndChild(tip);
        tinyxml2::XMLElement* demo = doc.NewElement("demo");
        demo->SetText(Utf8ToAnsi(row.demo).c_str());
        element->InsertEndChild(demo);
        category->InsertEndChild(element);
    }
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    return std::string(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
}

const char* GenPluginMessage(GenPluginResult result) {
    switch (result) {
    case GenPluginResult::kDone:
        return kGenPluginSucceeded;
    case GenPluginResult::kEmptyPath:
        return kGenPluginEmptyPath;
    case GenPluginResult::kCompileFailed:
        return "";
    case GenPluginResult::kFailed:
        break;
    }
    return kGenPluginFailed;
}

std::string DefaultPluginWorkFolder() {
    return GetDbgPath() + "plugin/";
}

namespace {

// The packer stores a plug-in's code as "插件/<name>.lua"; its chunk carries that name rather
// than a path of this machine.
std::string PluginChunkName(const std::string& pluginPath) {
    std::string name = pluginPath.substr(pluginPath.find_last_of("/\\") + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return "@插件/" + name + ".lua";
}

// Keeps the compiler's errors until the compiler lock is released.
struct HeldErrors final : ILog {
    struct Error {
        int line;
        std::string file, text;
    };
    std::vector<Error> errors;
    void Log(int line, const char* file, const char* text) override {
        errors.push_back({line, file ? file : "", text ? text : ""});
    }
};

} // namespace

GenPluginResult GeneratePlugin(const std::string& scriptPath, const std::string& pluginPath,
                               const std::vector<PluginFunctionRow>& rows,
                               const std::string& workFolder, ILog* log) {
    if (pluginPath.empty())
        return GenPluginResult::kEmptyPath;
    std::string folder = workFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string tmp = folder + "tmp.dat", out = folder + "out.dat", tip = folder + "tip.dat";
    // A missing script, or one cut short at a NUL byte, would give a plug-in without its code.
    std::string source;
    if (!fs::is_regular_file(scriptPath, ec) ||
        (!ReadWholeFile(scriptPath, &source) && fs::file_size(scriptPath, ec) != 0) ||
        source.find('\0') != std::string::npos)
        return GenPluginResult::kFailed;
    std::string text;
    EncodingFault fault;
    if (!ScriptTextAsUtf8Checked(source, &text, &fault)) {
        if (log)
            log->Log(fault.line, GetFileNameOfPath(scriptPath).c_str(),
                     (" 脚本文件" + DescribeEncodingFault(fault)).c_str());
        return GenPluginResult::kCompileFailed;
    }
    if (!WriteWholeFile(tmp, text))
        return GenPluginResult::kFailed;
    fs::remove(out, ec); // the code must come from this compile

    HeldErrors held;
    int compiled;
    std::string code;
    {
        std::lock_guard<std::recursive_mutex> guard(LuacLock());
        g_strCompileSource = Utf8ToAnsi(GetFileNameOfPath(scriptPath));
        compiled = LuacCompileBuffer(text, PluginChunkName(pluginPath), &held, &code);
    }
    if (compiled != 0) {
        if (held.errors.empty())
            return GenPluginResult::kFailed;
        if (log)
            for (const HeldErrors::Error& e : held.errors)
                log->Log(e.line, e.file.c_str(), e.text.c_str());
        return GenPluginResult::kCompileFailed;
    }
    if (!WriteWholeFile(out, code) || !WriteWholeFile(tip, FormatPluginDescription(rows)))
        return GenPluginResult::kFailed;
    return SavePluginFile(pluginPath, tip, out) ? GenPluginResult::kDone : GenPluginResult::kFailed;
}
