#pragma once

// The plug-in generator's logic: the rows of the generator's function list, the checks of the
// function-information box, the description XML and the generation of a ".luae" from a script.
// The generator dialog shows the rows and the messages; nothing here touches a window.

#include <map>
#include <string>
#include <vector>

#include "base/ilog.h"
#include "luamodel/symbol.h"

// One row of the function list; texts UTF-8.
struct PluginFunctionRow {
    std::string name;
    std::string tip;  // "方法说明"
    std::string demo; // "例子"
};

inline constexpr char kPluginCategoryName[] = "插件方法";
inline constexpr char kPluginFileFilter[] = "插件 (*.luae)|*.luae||";
inline constexpr char kGenPluginCompileError[] = "生成插件失败，源码有错误请先编译确认";
inline constexpr char kGenPluginCompileErrorCaption[] = "错误提示";
inline constexpr char kGenPluginEmptyPath[] = "生成路径不能为空，请选择生成位置";
inline constexpr char kGenPluginSucceeded[] = "插件生成成功";
inline constexpr char kGenPluginFailed[] = "插件生成失败";
inline constexpr char kGenPluginCaption[] = "提示";
inline constexpr char kFunctionInfoIllegal[] = "字符串中包含< 或者 />是非法的";

// The proposed plug-in path: the script's folder, its file title and ".luae" ("" when the script
// does not exist).
std::string ProposePluginPath(const std::string& scriptPath);

// A path chosen in the save box: a file name without extension gets ".luae".
std::string WithPluginExtension(const std::string& path);

// The descriptions of an existing plug-in file by function name; empty when the path is no file
// or does not load.
std::map<std::string, Symbol> LoadPluginDescriptions(const std::string& pluginPath);

// The names of the functions the script (GBK text) defines, in order, as UTF-8.
std::vector<std::string> CollectScriptFunctions(const std::string& scriptText);

// One row per function of the script, with the descriptions of the existing plug-in file.
std::vector<PluginFunctionRow> BuildPluginRows(const std::string& scriptPath,
                                               const std::string& pluginPath);

// False for a text holding "<" or "/>".
bool IsLegalFunctionInfoText(const std::string& text);

// "确定" of the function-information box: a non-empty description or example replaces the row's;
// an empty one keeps it. When either is illegal nothing changes and the result is false (show
// kFunctionInfoIllegal and keep the box open).
bool ApplyFunctionInfo(PluginFunctionRow* row, const std::string& tip, const std::string& demo);

// The description XML (GBK bytes) of the rows, in order.
std::string FormatPluginDescription(const std::vector<PluginFunctionRow>& rows);

enum class GenPluginResult {
    kDone,          // kGenPluginSucceeded
    kEmptyPath,     // kGenPluginEmptyPath
    kCompileFailed, // the compile error went to the log; show kGenPluginCompileError
    kFailed,        // a work file or the plug-in file could not be written: kGenPluginFailed
};

// The message box text of a result ("" for kCompileFailed: the log shows that box).
const char* GenPluginMessage(GenPluginResult result);

// The generator's work folder: "plugin/" in the debug folder, apart from the packer's work files
// so that a generation and a pack running at once never share one.
std::string DefaultPluginWorkFolder();

// Compiles the script and writes the plug-in file. Work files "tmp.dat", "out.dat" and "tip.dat"
// go into workFolder (created when missing). A compile error is handed to log once the compile
// has ended, so the log may block (a message box) while other compiles run. The plug-in file is
// replaced atomically and left as it was on any failure.
GenPluginResult GeneratePlugin(const std::string& scriptPath, const std::string& pluginPath,
                               const std::vector<PluginFunctionRow>& rows,
                               const std::string& workFolder, ILog* log);
