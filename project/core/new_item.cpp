#include "project/core/new_item.h"

#include "base/app_paths.h"
#include "base/file_util.h"
#include "services/settings.h"
#include "project/core/project_file.h"
#include "project/core/project_io.h"

namespace {

const char kProjPathKey[] = "projpath";

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

} // namespace

std::vector<std::string> NewFileTypeChoices(int presetType) {
    switch (presetType) {
    case kScriptGroup:
        return {"脚本", "文件夹"};
    case kResourceGroup:
        return {"资源"};
    case kUiGroup:
        return {"界面"};
    default:
        return {""};
    }
}

bool ResolveNewFileName(const std::string& typed, int presetType, int choice, std::string* name,
                        int* type) {
    std::string base;
    SplitPath(typed, nullptr, nullptr, &base);
    base = Trim(base);
    if (base.empty() || base == "." || base == ".." || base.find('\0') != std::string::npos)
        return false;
    *type = presetType;
    if (choice != 0) {
        *type = 0;
    } else if (presetType == kScriptGroup) {
        base += ".lua";
    } else if (presetType == kUiGroup) {
        base += ".ui";
    } else if (presetType == kResourceGroup) {
        base += ".rc";
    }
    *name = base;
    return true;
}

std::string InitialProjectFolder() {
    std::string folder;
    GetConfigValue(kProjPathKey, &folder);
    if (folder.empty() || !IsDirectory(folder)) {
        folder = GetAppPath() + "script";
        if (!IsDirectory(folder))
            MakeFolder(folder);
    }
    return folder;
}

std::string AcceptNewProject(const std::string& name, std::string* folder) {
    if (name.empty())
        return "项目名称不能设置为空。";
    if (folder->empty())
        return "路径名称不能设置为空。";
    if (folder->back() != '/')
        *folder += '/';
    SetConfigValue(kProjPathKey, *folder);
    return "";
}

void RememberProjectFolder(const std::string& folder) {
    SetConfigValue(kProjPathKey, folder);
}
