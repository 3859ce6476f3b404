#include "project/core/project_tree.h"

#include "base/file_util.h"
#include "base/output_log.h"
#include "project/core/plugin_file.h"
#include "project/core/project_create.h"
#include "project/core/project_io.h"
#include "project/core/recent_projects.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

namespace {

enum class Entry { kNone, kFile, kFolder, kLink, kOther };

// What is at the path, without following a link at the path itself.
Entry EntryAt(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0)
        return Entry::kNone;
    if (S_ISLNK(st.st_mode))
        return Entry::kLink;
    return S_ISREG(st.st_mode)   ? Entry::kFile
           : S_ISDIR(st.st_mode) ? Entry::kFolder
                                 : Entry::kOther;
}

// What the path leads to (following links), as the tree's existence tests see it.
Entry TargetAt(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return Entry::kNone;
    return S_ISREG(st.st_mode)   ? Entry::kFile
           : S_ISDIR(st.st_mode) ? Entry::kFolder
                                 : Entry::kOther;
}

bool Exists(const std::string& path) {
    return TargetAt(path) != Entry::kNone;
}
bool IsFileAt(const std::string& path) {
    return TargetAt(path) == Entry::kFile;
}
bool IsFolderAt(const std::string& path) {
    return TargetAt(path) == Entry::kFolder;
}

bool EndsWith(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// One part of a path: not empty, no separator, not "." or "..".
bool IsSinglePart(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

std::string JoinNative(const PathParts& base, const std::string& part) {
    std::string path = base.Native();
    if (part.empty())
        return path;
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + part;
}

// Moves without replacing: a file that appeared at the target meanwhile is never overwritten.
bool MoveNoReplace(const std::string& from, const std::string& to, std::string* error) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EINVAL || errno == ENOSYS) {
        if (Exists(to)) {
            errno = EEXIST;
        } else if (::rename(from.c_str(), to.c_str()) == 0) {
            return true;
        }
    }
    *error = std::strerror(errno);
    return false;
}

// Removes what the path names: a link or file is unlinked, a real folder deleted with its
// content (links inside are removed, never followed). On failure *error gets the system's reason.
bool RemoveEntry(const std::string& path, std::string* error) {
    bool done;
    errno = 0;
    switch (EntryAt(path)) {
    case Entry::kFolder:
        done = DeleteFolder(path);
        break;
    case Entry::kNone:
        return true;
    default:
        done = ::unlink(path.c_str()) == 0;
    }
    if (!done)
        *error = std::strerror(errno ? errno : EIO);
    return done;
}

bool CopyFileOver(const std::string& from, const std::string& to) {
    std::string bytes;
    return ReadRegularFile(from, &bytes) && WriteWholeFile(to, bytes);
}

std::string FolderOfNative(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string LastPart(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char kAlreadyOpen[] = "项目已经打开";
const char kFileExists[] = "文件存在直接使用已存在的文件";
const char kFolderExists[] = "文件夹存在直接使用已存在的文件夹";
const char kRenameExists[] = "不能重命名为%s,已有同名文件";
const char kRenameRefused[] = "不能重命名为%s";
const char kDeleteFailed[] = "不能删除%s";
const char kPluginUnreadable[] = "插件文件无法读取,不是有效的插件:%s";

std::string Fill(const char* format, const std::string& text) {
    std::string s = format;
    size_t at = s.find("%s");
    return at == std::string::npos ? s : s.replace(at, 2, text);
}

} // namespace

int ProjectImageOfKind(int kind) {
    switch (kind) {
    case kProjectRoot:
        return kImageFolder;
    case kScriptGroup:
        return kImageScript;
    case kPluginGroup:
        return kImagePlugin;
    default:
        return kImageDocument;
    }
}

ProjectNode* ProjectNode::FindChild(const std::string& text) const {
    for (const auto& c : m_children)
        if (c->m_text == text)
            return c.get();
    return nullptr;
}

int ProjectNode::IndexInParent() const {
    if (!m_parent)
        return -1;
    for (size_t i = 0; i < m_parent->m_children.size(); ++i)
        if (m_parent->m_children[i].get() == this)
            return static_cast<int>(i);
    return -1;
}

ProjectTree::ProjectTree(std::string recentListPath) : m_recentList(std::move(recentListPath)) {
    for (int id : {kCmdOpenItem, kCmdDeleteItem, kCmdRemoveItem, kCmdNewItem, kCmdAddExistingItem,
                   kCmdRenameItem, kCmdOpenContainingFolder})
        m_enable[id] = 1;
    m_enable[kCmdGeneratePlugin] = 0;
}

ProjectTree::~ProjectTree() = default;

void ProjectTree::Message(const std::string& text) const {
    if (m_message)
        m_message(text);
}

ProjectNode* ProjectTree::AddNode(ProjectNode* parent, std::unique_ptr<ProjectNode> node,
                                  bool first) {
    auto& list = parent ? parent->m_children : m_roots;
    node->m_parent = parent;
    ProjectNode* raw = node.get();
    int index = first ? 0 : static_cast<int>(list.size());
    list.insert(list.begin() + index, std::move(node));
    if (m_listener)
        m_listener->OnNodeInserted(raw, index);
    return raw;
}

void ProjectTree::RemoveNode(ProjectNode* node) {
    if (m_listener)
        m_listener->OnNodeRemoving(node);
    auto& list = node->m_parent ? node->m_parent->m_children : m_roots;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == node) {
            list.erase(it);
            return;
        }
    }
}

void ProjectTree::SetText(ProjectNode* node, const std::string& text) {
    node->m_text = text;
    if (m_listener)
        m_listener->OnNodeTextChanged(node);
}

ProjectNode* ProjectTree::RootOf(const ProjectNode* item) {
    if (!item)
        return nullptr;
    while (item->m_parent)
        item = item->m_parent;
    return const_cast<ProjectNode*>(item);
}

// ---- Opening and saving ----------------------------------------------------------------------

ProjectNode* ProjectTree::FindRoot(const std::string& projectFile) const {
    PathParts file(CanonicalPath(projectFile));
    for (const auto& root : m_roots)
        if (root->m_data && root->m_data->path == file)
            return root.get();
    return nullptr;
}

OpenProjectResult ProjectTree::OpenProject(const std::string& path, bool addToList) {
    PathParts file(CanonicalPath(path));
    if (FindRoot(file.Native())) {
        Message(kAlreadyOpen);
        return OpenProjectResult::kAlreadyOpen;
    }
    std::string native = file.Native();
    m_problems.clear();
    auto refuse = [&](OpenProjectResult result, const std::string& reason) {
        m_problems.push_back(ProjectFileProblem(native, reason));
        ReportProblems(addToList);
        return result;
    };
    ProjectFile project;
    std::string problem;
    if (ReadProjectFileChecked(native, &project, &problem) != ProjectFileRead::kRead) {
        m_problems.push_back(problem);
        ReportProblems(addToList);
        return OpenProjectResult::kNotLoaded;
    }
    if (!project.has_name)
        return refuse(OpenProjectResult::kNoName, kProjectNoName);
    std::string folder = ProjectFolderOf(native);

    std::string missingGroups = MissingGroupsReason(project);
    bool complete = missingGroups.empty();
    if (complete) {
        std::string outside = EntryOutsideReason(project);
        if (!outside.empty())
            return refuse(OpenProjectResult::kMissingEntry, outside);
        for (int kind = kScriptGroup; kind <= kUiGroup; ++kind) {
            const ProjectGroup* g = project.Group(kind);
            std::string entry = ProjectGroupFilePath(folder, kind, g->entry);
            if (IsFileAt(entry))
                continue;
            std::string element(ProjectGroupElement(kind));
            return refuse(OpenProjectResult::kMissingEntry,
                          g->entry.empty()    ? "<" + element + ">分组没有入口文件"
                          : IsFolderAt(entry) ? "入口文件是文件夹:" + entry
                                              : "入口文件不存在:" + entry);
        }
    }

    bool addPluginGroup = project.Group(kPluginGroup) == nullptr;
    if (addPluginGroup) {
        std::string plugins = ProjectGroupPath(folder, kPluginGroup);
        for (const std::string& f :
             {plugins, plugins + "/" + kPluginFolderX86, plugins + "/" + kPluginFolderArm})
            if (!IsFolderAt(f))
                MakeFolder(f);
        ProjectGroup group;
        group.kind = kPluginGroup;
        group.files = {kPluginFolderX86, kPluginFolderArm};
        project.groups.push_back(group);
    }

    OpenProjectResult result = OpenProjectResult::kOpened;
    if (!complete) {
        result = OpenProjectResult::kMissingGroup;
        m_problems.push_back(ProjectFileProblem(native, missingGroups));
    } else {
        auto root = std::make_unique<ProjectNode>();
        root->m_text = project.name;
        root->m_image = kImageFolder;
        root->m_data = std::make_unique<ProjectItemData>();
        root->m_data->kind = kProjectRoot;
        root->m_data->path = file;
        root->m_data->entry = PathParts(project.name);
        root->m_file = std::make_unique<ProjectFile>(project);
        ProjectNode* rootNode = AddNode(nullptr, std::move(root), false);
        for (int kind = kScriptGroup; kind <= kPluginGroup; ++kind) {
            const ProjectGroup* g = project.Group(kind);
            std::string groupPath = ProjectGroupPath(folder, kind);
            auto node = std::make_unique<ProjectNode>();
            node->m_text = std::string(ProjectGroupFolder(kind));
            node->m_image = kImageFolder;
            node->m_data = std::make_unique<ProjectItemData>();
            node->m_data->kind = kind;
            node->m_data->path = PathParts(groupPath);
            std::string entry = g ? g->entry : std::string();
            node->m_data->entry = PathParts(JoinNative(PathParts(groupPath), entry));
            ProjectNode* groupNode = AddNode(rootNode, std::move(node), false);
            if (!IsFolderAt(groupPath))
                MakeFolder(groupPath);
            if (!entry.empty())
                InsertPathItems(PathParts(entry), groupNode, kind);
            if (!g)
                continue;
            for (const std::string& name : g->files) {
                std::string full = JoinNative(PathParts(groupPath), name);
                Entry at = TargetAt(full);
                if (at == Entry::kNone)
                    continue;
                InsertPathItems(PathParts(name), groupNode, at == Entry::kFolder ? 0 : kind);
            }
            for (const std::string& name : g->outside)
                m_problems.push_back("项目文件" + native + "中的条目不在项目文件夹内,未显示:" +
                                     std::string(ProjectGroupFolder(kind)) + "/" + name);
        }
    }
    if (addToList)
        AddRecentProject(m_recentList, native);
    if (addPluginGroup)
        AddPluginGroupToFile(native);
    ReportProblems(addToList);
    return result;
}

void ProjectTree::ReportProblems(bool asked) {
    if (m_problems.empty())
        return;
    std::string text;
    for (const std::string& p : m_problems)
        text += (text.empty() ? "" : "\n") + p;
    m_problems.clear();
    if (asked)
        Message(text);
    else if (m_notice)
        m_notice(text);
    else
        PrintToLog("%s", text.c_str());
}

ProjectNode* ProjectTree::InsertPathItems(const PathParts& relative, ProjectNode* parent,
                                          int kind) {
    int image = ProjectImageOfKind(kind);
    std::vector<std::string> parts;
    PathParts::Split(relative.Text(), &parts);
    size_t i = 0;
    for (; i < parts.size(); ++i) {
        ProjectNode* child = parent->FindChild(parts[i]);
        if (!child)
            break;
        parent = child;
    }
    if (i == parts.size())
        return parent;
    for (; i < parts.size(); ++i) {
        auto node = std::make_unique<ProjectNode>();
        node->m_text = parts[i];
        bool file = i + 1 == parts.size() && image != kImageFolder;
        node->m_image = file ? image : kImageFolder;
        parent = AddNode(parent, std::move(node), !file);
    }
    if (kind == kPluginGroup && EndsWith(parent->m_text, ".luae")) {
        // Kept without its functions: the project file keeps listing it.
        std::string plugin = GetItemInfo(parent).path.Native();
        if (!AddPluginFunctionItems(parent, plugin))
            m_problems.push_back(Fill(kPluginUnreadable, plugin));
    }
    return parent;
}

bool ProjectTree::AddPluginFunctionItems(ProjectNode* item, const std::string& pluginPath) {
    PluginFile plugin;
    if (!plugin.LoadPluginFile(pluginPath))
        return false;
    std::map<std::string, Symbol> functions;
    plugin.ParsePluginApi(&functions);
    for (auto& [name, symbol] : functions) {
        auto node = std::make_unique<ProjectNode>();
        node->m_text = name;
        node->m_image = kImageFunction;
        node->m_symbol = std::make_unique<Symbol>(symbol);
        AddNode(item, std::move(node), false);
    }
    return true;
}

void ProjectTree::WriteGroupFiles(const ProjectItemData& group, const std::string& relative,
                                  const ProjectNode* item, ProjectGroup* out) const {
    bool leaf =
        item->m_children.empty() ||
        (group.kind == kPluginGroup && (EndsWith(relative, ".luae") || EndsWith(relative, ".so")));
    if (!leaf) {
        for (const auto& child : item->m_children)
            WriteGroupFiles(group,
                            relative.empty() ? child->m_text : relative + "/" + child->m_text,
                            child.get(), out);
        return;
    }
    if (relative.empty())
        return;
    std::string full = JoinNative(group.path, relative);
    if (Exists(full) && PathParts(full) != group.entry)
        out->files.push_back(relative);
}

bool ProjectTree::SaveProject(const ProjectNode* item) {
    ProjectNode* root = RootOf(item);
    if (!root || !root->m_data)
        return false;
    ProjectFile project;
    const ProjectFile* read = root->m_file.get();
    if (read) {
        project.kept_attributes = read->kept_attributes;
        project.kept_inside = read->kept_inside;
        project.kept_before_root = read->kept_before_root;
        project.kept_after_root = read->kept_after_root;
    }
    project.has_name = true;
    project.name = root->m_data->entry.Text();
    for (const auto& groupNode : root->m_children) {
        const ProjectItemData* data = groupNode->m_data.get();
        if (!data)
            continue;
        ProjectGroup group;
        group.kind =
            data->kind >= kScriptGroup && data->kind <= kUiGroup ? data->kind : kPluginGroup;
        group.has_entry = true;
        if (group.kind != kPluginGroup)
            group.entry = NormaliseProjectName(data->entry.RelativeTo(data->path).Text());
        WriteGroupFiles(*data, "", groupNode.get(), &group);
        if (const ProjectGroup* was = read ? read->Group(group.kind) : nullptr) {
            group.kept_attributes = was->kept_attributes;
            group.kept_before = was->kept_before;
            group.kept_after = was->kept_after;
        }
        project.groups.push_back(std::move(group));
    }
    return WriteProjectFile(root->m_data->path.Native(), project);
}

void ProjectTree::LoadRecentProjects() {
    ::LoadRecentProjects(m_recentList, [this](const std::string& p) { OpenProject(p, false); });
}

// ---- Queries ---------------------------------------------------------------------------------

ProjectItemInfo ProjectTree::GetItemInfo(const ProjectNode* item) const {
    ProjectItemInfo info;
    if (!item)
        return info;
    if (!item->m_parent && item->m_data) {
        info.path = info.parent = item->m_data->path;
        info.entry = item->m_data->entry;
        return info;
    }
    std::string relative;
    const ProjectNode* at = item;
    while (at && !at->m_data) {
        relative = relative.empty() ? at->m_text : at->m_text + "/" + relative;
        at = at->m_parent;
    }
    if (!at)
        return info;
    const ProjectItemData& group = *at->m_data;
    info.kind = group.kind;
    info.entry = group.entry;
    if (at == item) {
        const ProjectNode* root = RootOf(item);
        info.path = group.path;
        info.parent = root->m_data ? root->m_data->path : PathParts();
    } else {
        info.path = PathParts(JoinNative(group.path, relative));
        info.parent = group.path;
    }
    return info;
}

std::string ProjectTree::FindProjectForFile(const std::string& path) const {
    PathParts file(CanonicalPath(path));
    for (const auto& root : m_roots) {
        if (!root->m_data)
            continue;
        PathParts folder(FolderOfNative(root->m_data->path.Native()));
        if (file.StartsWith(folder))
            return root->m_data->path.Native();
    }
    return std::string();
}

// ---- Context menu ----------------------------------------------------------------------------

bool ProjectTree::PrepareContextMenu(const ProjectNode* item) {
    if (!item)
        return false;
    ProjectItemInfo info = GetItemInfo(item);
    // gen plug-in, containing folder, new item, add existing, delete, remove, rename
    auto set = [this](int gen, int folder, int add, int existing, int del, int rem, int ren) {
        m_enable[kCmdGeneratePlugin] = gen;
        m_enable[kCmdOpenContainingFolder] = folder;
        m_enable[kCmdNewItem] = add;
        m_enable[kCmdAddExistingItem] = existing;
        m_enable[kCmdDeleteItem] = del;
        m_enable[kCmdRemoveItem] = rem;
        m_enable[kCmdRenameItem] = ren;
    };
    std::string native = info.path.Native();
    if (info.kind == kProjectRoot) {
        set(0, 0, 0, 0, 1, 1, 0);
    } else if (info.kind != kPluginGroup) {
        int gen = info.kind == kScriptGroup ? 1 : 0;
        if (item->m_data) {
            set(0, 0, 1, 1, 0, 0, 0);
        } else if (IsFolderAt(native)) {
            // A folder holding the entry file keeps it: no delete or remove.
            int go = info.entry.StartsWith(info.path) ? 0 : 1;
            set(0, 0, 1, 1, go, go, 1);
        } else if (info.path == info.entry) {
            set(gen, 1, 0, 0, 0, 0, 1);
        } else {
            set(gen, 1, 0, 0, 1, 1, 1);
        }
    } else {
        PathParts rel = item->m_data ? PathParts() : info.path.RelativeTo(info.parent);
        std::vector<std::string> parts;
        PathParts::Split(rel.Text(), &parts);
        if (parts.empty() ||
            (parts.size() == 1 && (parts[0] == kPluginFolderX86 || parts[0] == kPluginFolderArm))) {
            set(0, 0, 0, 1, 0, 0, 0);
        } else if ((parts.size() == 1 && EndsWith(parts[0], ".luae")) ||
                   (parts.size() == 2 && EndsWith(parts[1], ".so"))) {
            int on = IsFileAt(native) ? 1 : 0;
            set(0, 0, 0, 0, on, on, on);
        } else {
            return false;
        }
    }
    return true;
}

bool ProjectTree::IsCommandEnabled(int command) const {
    auto it = m_enable.find(command);
    return it != m_enable.end() && it->second != 0;
}

// ---- Opening an item -------------------------------------------------------------------------

ProjectTree::OpenAction ProjectTree::OpenItem(const ProjectNode* item) const {
    OpenAction action;
    if (!item)
        return action;
    ProjectItemInfo info = GetItemInfo(item);
    if (info.kind == kPluginGroup) {
        std::vector<std::string> parts;
        if (!item->m_data)
            PathParts::Split(info.path.RelativeTo(info.parent).Text(), &parts);
        if (parts.size() > 1) {
            if (parts[0] != kPluginFolderX86 && parts[0] != kPluginFolderArm && item->m_symbol) {
                action.what = OpenAction::kShowFunctionHelp;
                action.symbol = item->m_symbol.get();
            }
        } else {
            action.what = OpenAction::kExpand;
        }
        return action;
    }
    std::string native = info.path.Native();
    Entry at = TargetAt(native);
    if (at == Entry::kNone)
        return action;
    if (info.kind >= kScriptGroup && info.kind <= kUiGroup && at == Entry::kFile) {
        action.what = OpenAction::kOpenDocument;
        action.path = native;
        action.kind = info.kind;
    } else if (at == Entry::kFolder || info.kind == kProjectRoot) {
        action.what = OpenAction::kExpand;
    }
    return action;
}

std::string ProjectTree::AddExistingFilter(const ProjectNode* item) const {
    ProjectItemInfo info = GetItemInfo(item);
    switch (info.kind) {
    case kScriptGroup:
        return "脚本文件 (*.lua)|*.lua||";
    case kResourceGroup:
        return "资源文件 (*.rc)|*.rc||";
    case kUiGroup:
        return "界面文件 (*.ui)|*.ui||";
    case kPluginGroup:
        return EndsWith(info.path.Text(), "插件") ? "插件文件 (*.luae)|*.luae||"
                                                  : "C/C++动态库 (*.so)|*.so||";
    default:
        return std::string();
    }
}

// ---- Item commands ---------------------------------------------------------------------------

ItemResult ProjectTree::NewItem(ProjectNode* item, const std::string& name, int type,
                                ProjectNode** created) {
    if (created)
        *created = nullptr;
    if (!item)
        return ItemResult::kNothing;
    ProjectItemInfo info = GetItemInfo(item);
    if (info.kind == kProjectRoot || !IsFolderAt(info.path.Native()))
        return ItemResult::kNothing;
    if (!IsSinglePart(name))
        return ItemResult::kRefused;
    std::string path = JoinNative(info.path, name);
    Entry at = TargetAt(path);
    if (type != 0) {
        if (at == Entry::kFile) {
            Message(kFileExists);
        } else if (at != Entry::kNone) {
            return ItemResult::kFailed; // never treat a folder as the new file
        } else {
            bool ok = type == kResourceGroup ? CreateEmptyResPackage(path)
                      : type == kUiGroup     ? CreateUiFileFromTemplate(path)
                                             : CreateNewFile(path);
            if (!ok)
                return ItemResult::kFailed;
        }
    } else {
        if (at == Entry::kFolder) {
            Message(kFolderExists);
        } else if (at != Entry::kNone || !MakeFolder(path)) {
            return ItemResult::kFailed;
        }
    }
    if (ProjectNode* existing = item->FindChild(name)) {
        if (created)
            *created = existing;
        return ItemResult::kNothing;
    }
    auto node = std::make_unique<ProjectNode>();
    node->m_text = name;
    node->m_image = type == 0 ? kImageFolder : type == kScriptGroup ? kImageScript : kImageDocument;
    ProjectNode* added = AddNode(item, std::move(node), type == 0);
    if (created)
        *created = added;
    SaveProject(item);
    return ItemResult::kDone;
}

int ProjectTree::AddExistingFiles(int kind, const std::string& target, ProjectNode* item,
                                  const std::vector<std::string>& files) {
    if (!item)
        return 0;
    std::set<std::string> names;
    for (const auto& c : item->m_children)
        names.insert(c->m_text);
    PathParts targetFolder(target);
    int added = 0;
    for (const std::string& file : files) {
        std::string name = LastPart(file);
        if (!IsSinglePart(name) || names.count(name) || !IsFileAt(file))
            continue;
        bool plugin = kind == kPluginGroup && EndsWith(name, ".luae");
        if (plugin && !PluginFile().LoadPluginFile(file)) {
            Message(Fill(kPluginUnreadable, file)); // refused before it is copied
            continue;
        }
        if (PathParts(FolderOfNative(file)) != targetFolder &&
            !CopyFileOver(file, JoinNative(targetFolder, name)))
            continue;
        auto node = std::make_unique<ProjectNode>();
        node->m_text = name;
        node->m_image = ProjectImageOfKind(kind);
        ProjectNode* child = AddNode(item, std::move(node), false);
        if (plugin)
            AddPluginFunctionItems(child, file);
        names.insert(name);
        ++added;
    }
    SaveProject(item);
    return added;
}

std::string ProjectTree::DeleteQuestion(const ProjectNode* item, bool erase) const {
    if (!erase)
        return "确认移除吗";
    std::string question = "确认删除吗";
    if (!item)
        return question;
    ProjectItemInfo info = GetItemInfo(item);
    std::string path = info.kind == kProjectRoot && !item->m_parent
                           ? FolderOfNative(info.path.Native())
                           : info.path.Native();
    return question + "\n" + path;
}

ItemResult ProjectTree::DeleteOrRemoveItem(ProjectNode* item, bool erase) {
    if (!item)
        return ItemResult::kNothing;
    if (!item->m_parent)
        return RemoveProject(item, erase);
    ProjectItemInfo info = GetItemInfo(item);
    // Groups, the entry file and a folder holding it stay: the project needs them.
    if (item->m_data || info.path == info.entry ||
        (info.kind != kPluginGroup && info.entry.StartsWith(info.path)) || item->m_symbol)
        return ItemResult::kNothing;
    std::string native = info.path.Native();
    bool folder = EntryAt(native) == Entry::kFolder;
    bool documents = m_documents && info.kind >= kScriptGroup && info.kind <= kUiGroup;
    if (documents && !m_documents->AskToSaveDocuments(info.kind, native, folder))
        return ItemResult::kNothing;
    std::string error;
    if (erase && !RemoveEntry(native, &error)) {
        Message(Fill(kDeleteFailed, native) + "\n" + error);
        return ItemResult::kFailed;
    }
    if (documents)
        m_documents->CloseDocuments(info.kind, native, folder);
    ProjectNode* root = RootOf(item);
    RemoveNode(item);
    SaveProject(root);
    return ItemResult::kDone;
}

ItemResult ProjectTree::RemoveProject(ProjectNode* root, bool erase) {
    if (!root->m_data)
        return ItemResult::kNothing;
    std::string file = root->m_data->path.Native();
    std::string folder = FolderOfNative(file);
    if (m_documents && !m_documents->AskToSaveDocuments(0, folder, true))
        return ItemResult::kNothing;
    if (erase) {
        // Only what belongs to the project: its group folders, its file once they are gone, then
        // the folder itself when nothing else is left in it. While the project file stays, so
        // does the project, open and listed, and deleting it again takes what is left.
        std::vector<std::string> owned;
        for (int kind = kScriptGroup; kind <= kPluginGroup; ++kind)
            owned.push_back(ProjectGroupPath(folder, kind));
        owned.push_back(file);
        for (const std::string& path : owned) {
            std::string error;
            if (!RemoveEntry(path, &error)) {
                Message(Fill(kDeleteFailed, path) + "\n" + error);
                return ItemResult::kFailed;
            }
        }
        ::rmdir(folder.c_str());
    }
    RemoveRecentProject(m_recentList, file);
    if (m_documents)
        m_documents->CloseDocuments(0, folder, true);
    RemoveNode(root);
    return ItemResult::kDone;
}

ItemResult ProjectTree::RenameItem(ProjectNode* item, const std::string& text) {
    if (!item)
        return ItemResult::kNothing;
    if (!IsSinglePart(text)) {
        Message(Fill(kRenameRefused, text));
        return ItemResult::kRefused;
    }
    ProjectItemInfo info = GetItemInfo(item);
    std::string oldPath = info.path.Native();
    std::string newPath = JoinNative(PathParts(FolderOfNative(oldPath)), text);
    if (EntryAt(newPath) != Entry::kNone) {
        Message(Fill(kRenameExists, text));
        return ItemResult::kRefused;
    }
    if (!item->m_parent || item->m_data || info.kind < kScriptGroup || info.kind > kUiGroup ||
        item->m_symbol)
        return ItemResult::kNothing;
    bool folder = EntryAt(oldPath) == Entry::kFolder;
    std::string error;
    if (!MoveNoReplace(oldPath, newPath, &error)) {
        Message(Fill(kRenameRefused, text) + "\n" + error);
        return ItemResult::kFailed;
    }
    if (m_documents)
        m_documents->RenameDocuments(info.kind, oldPath, newPath, folder);
    SetText(item, text);
    // The entry file, or the folder that holds it, moved: the group follows.
    ProjectNode* group = item->m_parent;
    while (group && !group->m_data)
        group = group->m_parent;
    if (group && info.entry.StartsWith(info.path)) {
        PathParts rest = info.entry.RelativeTo(info.path);
        group->m_data->entry = PathParts(JoinNative(PathParts(newPath), rest.Native()));
    }
    SaveProject(item);
    return ItemResult::kDone;
}
