#pragma once

// The project file ".kdproj": the one reader and writer of it.
//
// A project is a folder holding "<name>.kdproj" and four group folders. On disk the file is XML
// whose attribute values are GBK bytes with "\" between path parts (whatever its declaration
// says); in memory every text here is UTF-8 and every relative path uses "/" between parts,
// normalised (no empty parts, no ".", ".." applied), ready to be joined to a file-system path.
//
// Readers take the first element of the document as the root whatever its name, and in it the
// first element of each group name. A group's file list starts at its first `file` child and goes
// on through every following sibling element whatever its name.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum ProjectGroupKind : int {
    kProjectRoot = 0, // also "a folder" when creating items
    kScriptGroup = 1,
    kResourceGroup = 2,
    kUiGroup = 3,
    kPluginGroup = 4,
};
constexpr int kProjectGroupCount = 4;

inline constexpr char kProjectFileExtension[] = ".kdproj";
// Sub-folders of the plug-in group for native libraries.
inline constexpr char kPluginFolderX86[] = "x86";
inline constexpr char kPluginFolderArm[] = "armeabi-v7a";

// Element name ("lua", "rc", "ui", "luae") and folder name ("脚本", "资源", "界面", "插件") of a
// group kind 1..4; an empty view for any other kind.
std::string_view ProjectGroupElement(int kind);
std::string_view ProjectGroupFolder(int kind);
// Kind of a group element name; 0 when the name is none of them.
int ProjectGroupKindOfElement(std::string_view element);

// Attributes as the file holds them (stored bytes).
using XmlAttributes = std::vector<std::pair<std::string, std::string>>;

struct ProjectGroup {
    int kind = 0;
    bool has_entry = false;         // the `entry` attribute is present
    std::string entry;              // relative to the group folder; empty when absent
    std::vector<std::string> files; // `file` names in document order
    // The `entry` attribute when it climbs out of the group folder (`entry` is then empty), and
    // the names of the file list that do (left out of `files`), as written, in UTF-8.
    std::string entry_outside;
    std::vector<std::string> outside;

    // What the group element holds besides its entry and file list, written back as it was:
    // its other attributes, the nodes before its first `file` child and the listed elements
    // without a usable name (XML text).
    XmlAttributes kept_attributes;
    std::string kept_before;
    std::string kept_after;
};

struct ProjectFile {
    bool has_name = false; // `projname` present on the root
    std::string name;      // `projname`
    // The group elements present in the file, in document order, one per kind (the first
    // element of that name).
    std::vector<ProjectGroup> groups;

    // What the file holds besides, written back as it was: the root's other attributes, its
    // other child nodes (written after the groups), and the nodes around the root (XML text).
    XmlAttributes kept_attributes;
    std::string kept_inside;
    std::string kept_before_root;
    std::string kept_after_root;

    // The group of that kind, or null when its element is missing.
    const ProjectGroup* Group(int kind) const;
    ProjectGroup* Group(int kind);
};

// Parses the bytes of a project file. False when they exceed the project file's limits
// (project/core/xml_limits.h), are not XML or hold no element. Names that would climb out of
// their group folder (a ".." part) and `file` elements without a name are left out of the lists.
bool ParseProjectFile(std::string_view bytes, ProjectFile* out);
// Reads and parses a project file; false also when the path is a folder or cannot be read. A
// file over the size limit is not read.
bool ReadProjectFile(const std::string& path, ProjectFile* out);

enum class ProjectFileRead {
    kRead,
    kUnreadable, // missing, a folder, too large, beyond the limits, not XML
    kNoElement,  // XML without an element
};
// ReadProjectFile telling why it failed: *problem (when given) gets ProjectFileProblem's text.
ProjectFileRead ReadProjectFileChecked(const std::string& path, ProjectFile* out,
                                       std::string* problem);
// "无法打开项目文件:<path>(<reason>)", the one form of every complaint about a project file.
std::string ProjectFileProblem(const std::string& path, const std::string& reason);
// Reasons for ProjectFileProblem of a file that reads but cannot be used.
inline constexpr char kProjectNoName[] = "根元素缺少projname属性";
// "缺少资源分组(rc)、界面分组(ui)" for the missing ones of `lua`, `rc` and `ui`; "" when all are
// there.
std::string MissingGroupsReason(const ProjectFile& project);
// "入口文件不在项目文件夹内:脚本/../../x.lua" for the first of `lua`, `rc` and `ui` whose entry
// climbs out of its folder; "" when none does.
std::string EntryOutsideReason(const ProjectFile& project);

// The bytes of a project file: declaration, root `kdproj` with `projname`, then the groups in
// the order given, each with `entry` (written as "" for the plug-in group) and its `file`
// elements; indented. What the project's kept_ members hold is written back in its place.
std::string FormatProjectFile(const ProjectFile& project);
// Writes FormatProjectFile to the path atomically (temporary file renamed over the old one).
bool WriteProjectFile(const std::string& path, const ProjectFile& project);

// Paths on disk. The project folder is the folder that holds the project file.
std::string ProjectFolderOf(const std::string& project_file_path);
std::string ProjectGroupPath(const std::string& project_folder, int kind);
// The group folder joined with a relative name of the file (either separator accepted).
std::string ProjectGroupFilePath(const std::string& project_folder, int kind,
                                 const std::string& relative);

// Stored form of a name (GBK, "\" separators) and back. A name GBK cannot hold is stored as
// UTF-8, which the reader recognises, so nothing turns into "?".
std::string ProjectNameToStored(const std::string& utf8_relative);
std::string ProjectNameFromStored(std::string_view stored);
// Normalises a relative name: either separator, empty parts and "." dropped, ".." removes the
// previous part. Result joined with "/".
std::string NormaliseProjectName(std::string_view name);
// True when the raw name has a ".." part, i.e. would leave the folder it is relative to.
bool ProjectNameClimbsOut(std::string_view name);

// Appends to the project file a plug-in group listing the two native-library folders, keeping
// everything else in the file as it is. Written atomically.
bool AddPluginGroupToFile(const std::string& path);
