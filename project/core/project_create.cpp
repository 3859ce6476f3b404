#include "project/core/project_create.h"

#include "base/file_util.h"
#include "base/gbk.h"
#include "luamodel/symbol_library.h"
#include "project/core/project_file.h"
#include "project/core/project_io.h"

#include <string>

namespace {

struct EntryKind {
    int kind;
    const char* extension;
    bool (*create)(const std::string& path);
};

bool CreateEmptyScript(const std::string& path) {
    return CreateNewFile(path);
}

// The order of the registered document templates: scripts, layouts, resource packages.
const EntryKind kEntryKinds[] = {
    {kScriptGroup, ".lua", CreateEmptyScript},
    {kUiGroup, ".ui", CreateUiFileFromTemplate},
    {kResourceGroup, ".rc", CreateEmptyResPackage},
};

std::string TrimBlanks(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

} // namespace

bool IsValidProjectName(const std::string& name) {
    std::string trimmed = TrimBlanks(name);
    return !trimmed.empty() && trimmed == name && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && IsValidUtf8(name);
}

bool CreateProject(const std::string& parent, const std::string& name, std::string* projectFile) {
    if (!IsValidProjectName(name) || !EnsureSubfolder(parent, name))
        return false;
    std::string folder = parent;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    folder += name;
    ProjectFile project;
    project.has_name = true;
    project.name = name;
    for (const EntryKind& e : kEntryKinds) {
        std::string group = ProjectGroupPath(folder, e.kind);
        if (!IsDirectory(group))
            MakeFolder(group);
        std::string entry = name + e.extension;
        if (e.create(group + "/" + entry)) {
            ProjectGroup g;
            g.kind = e.kind;
            g.has_entry = true;
            g.entry = entry;
            project.groups.push_back(std::move(g));
        }
    }
    std::string file = folder + "/" + name + kProjectFileExtension;
    if (!WriteProjectFile(file, project))
        return false;
    if (projectFile)
        *projectFile = file;
    return true;
}

bool CreateUiFileFromTemplate(const std::string& path) {
    if (!CreateNewFile(path))
        return false;
    std::string window;
    if (FindBuiltinSymbolData(kSymbolUiElement, "窗口", &window))
        return WriteTextFile(path, Utf8ToGbk(window));
    return true;
}
