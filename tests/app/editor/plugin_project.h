#pragma once

// Projects with plug-ins for the editor's window tests: a plug-in file offering named functions,
// and a project "demo" whose script sees the plug-ins given.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/gbk.h"
#include "project/core/plugin_file.h"
#include "project/core/project_file.h"
#include "tests/support/test_support.h"

namespace editor_test {

// A group of a project file: its kind, its entry (none when empty) and its file list.
inline ProjectGroup GroupOf(int kind, const std::string& entry,
                            std::vector<std::string> files = {}) {
    ProjectGroup group;
    group.kind = kind;
    group.has_entry = !entry.empty();
    group.entry = entry;
    group.files = std::move(files);
    return group;
}

// A plug-in file whose functions are named as given, each with the tip "tip <name>".
inline std::string PluginBytes(const std::vector<std::string>& functions) {
    std::string xml = "<symbol><category name=\"插件方法\" type=\"plugin\">";
    for (const std::string& f : functions)
        xml += "<element name=\"" + f + "\" data=\"\"><tip>tip " + f + "</tip><demo/></element>";
    xml += "</category></symbol>";
    return FormatPluginFile(Utf8ToGbk(xml), "code");
}

// A project "demo" in the folder: the script "main.lua" holding mainLua, a resource file, a
// layout and the plug-in files given (name and bytes); returns the project file's path.
inline std::string
MakePluginProject(const std::filesystem::path& folder,
                  const std::vector<std::pair<std::string, std::string>>& plugins,
                  const std::string& mainLua) {
    using testing_support::WriteFileBytes;
    for (const char* sub : {"脚本", "插件", "资源", "界面"})
        std::filesystem::create_directories(folder / sub);
    WriteFileBytes(folder / "资源" / "res.rc", "");
    WriteFileBytes(folder / "界面" / "main.ui", "<a/>");
    WriteFileBytes(folder / "脚本" / "main.lua", mainLua);
    ProjectFile project;
    project.has_name = true;
    project.name = "demo";
    ProjectGroup luae = GroupOf(kPluginGroup, "");
    for (const auto& [name, bytes] : plugins) {
        luae.files.push_back(name);
        WriteFileBytes(folder / "插件" / name, bytes);
    }
    project.groups = {GroupOf(kScriptGroup, "main.lua", {"main.lua"}),
                      GroupOf(kResourceGroup, "res.rc", {"res.rc"}),
                      GroupOf(kUiGroup, "main.ui", {"main.ui"}), luae};
    std::string path = (folder / "demo.kdproj").string();
    EXPECT_TRUE(WriteProjectFile(path, project));
    return path;
}

} // namespace editor_test
