#include "project/core/project_file.h"

#include "base/file_util.h"
#include "base/gbk.h"
#include "base/path_parts.h"
#include "project/core/project_io.h"

#include <tinyxml2.h>

#include <cstring>

namespace {

struct GroupNames {
    const char* element;
    const char* folder;
};
const GroupNames kGroups[kProjectGroupCount] = {
    {"lua", "脚本"}, {"rc", "资源"}, {"ui", "界面"}, {"luae", "插件"}};

const char kDeclaration[] = "xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"";
const std::uint64_t kMaxProjectFileBytes = 64u << 20;

std::string Attribute(const tinyxml2::XMLElement* e, const char* name, bool* present) {
    const char* v = e->Attribute(name);
    if (present)
        *present = v != nullptr;
    return v ? std::string(v) : std::string();
}

void ReadGroup(const tinyxml2::XMLElement* element, int kind, ProjectGroup* group) {
    group->kind = kind;
    std::string entry = Attribute(element, "entry", &group->has_entry);
    if (!ProjectNameClimbsOut(entry))
        group->entry = ProjectNameFromStored(entry);
    for (const tinyxml2::XMLElement* f = element->FirstChildElement("file"); f;
         f = f->NextSiblingElement()) {
        bool named = false;
        std::string name = Attribute(f, "name", &named);
        if (!named || ProjectNameClimbsOut(name))
            continue;
        group->files.push_back(ProjectNameFromStored(name));
    }
}

} // namespace

std::string_view ProjectGroupElement(int kind) {
    return kind >= 1 && kind <= kProjectGroupCount ? kGroups[kind - 1].element : "";
}

std::string_view ProjectGroupFolder(int kind) {
    return kind >= 1 && kind <= kProjectGroupCount ? kGroups[kind - 1].folder : "";
}

int ProjectGroupKindOfElement(std::string_view element) {
    for (int i = 0; i < kProjectGroupCount; ++i)
        if (element == kGroups[i].element)
            return i + 1;
    return 0;
}

const ProjectGroup* ProjectFile::Group(int kind) const {
    for (const ProjectGroup& g : groups)
        if (g.kind == kind)
            return &g;
    return nullptr;
}

ProjectGroup* ProjectFile::Group(int kind) {
    return const_cast<ProjectGroup*>(static_cast<const ProjectFile*>(this)->Group(kind));
}

std::string NormaliseProjectName(std::string_view name) {
    std::vector<std::string> parts;
    PathParts::Split(std::string(name), &parts);
    std::string joined;
    for (const std::string& p : parts) {
        if (!joined.empty())
            joined += '/';
        joined += p;
    }
    return joined;
}

bool ProjectNameClimbsOut(std::string_view name) {
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        if (name.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

std::string ProjectNameFromStored(std::string_view stored) {
    return NormaliseProjectName(StoredTextToUtf8(stored));
}

static std::string WithBackslashes(std::string text) {
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return text;
}

// GBK with "\" as Windows writes it; when those bytes would read back as another name (a "\" can
// be a GBK trail byte), UTF-8 when that reads back right; GBK otherwise.
std::string ProjectNameToStored(const std::string& utf8_relative) {
    std::string name = NormaliseProjectName(utf8_relative);
    std::string gbk;
    if (!Utf8ToGbkStrict(name, &gbk))
        return WithBackslashes(name);
    gbk = WithBackslashes(gbk);
    if (ProjectNameFromStored(gbk) == name)
        return gbk;
    std::string utf8 = WithBackslashes(name);
    return ProjectNameFromStored(utf8) == name ? utf8 : gbk;
}

bool ParseProjectFile(std::string_view bytes, ProjectFile* out) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS)
        return false;
    const tinyxml2::XMLElement* root = doc.FirstChildElement();
    if (!root)
        return false;
    ProjectFile project;
    std::string name = Attribute(root, "projname", &project.has_name);
    project.name = StoredTextToUtf8(name);
    for (const tinyxml2::XMLElement* e = root->FirstChildElement(); e;
         e = e->NextSiblingElement()) {
        int kind = ProjectGroupKindOfElement(e->Name());
        if (kind == 0 || project.Group(kind))
            continue;
        project.groups.emplace_back();
        ReadGroup(e, kind, &project.groups.back());
    }
    *out = std::move(project);
    return true;
}

bool ReadProjectFile(const std::string& path, ProjectFile* out) {
    std::string bytes;
    return ReadRegularFile(path, &bytes, kMaxProjectFileBytes) && ParseProjectFile(bytes, out);
}

std::string FormatProjectFile(const ProjectFile& project) {
    tinyxml2::XMLDocument doc;
    doc.InsertEndChild(doc.NewDeclaration(kDeclaration));
    tinyxml2::XMLElement* root = doc.NewElement("kdproj");
    root->SetAttribute("projname", Utf8ToStoredText(project.name).c_str());
    doc.InsertEndChild(root);
    for (const ProjectGroup& g : project.groups) {
        std::string element(ProjectGroupElement(g.kind));
        if (element.empty())
            continue;
        tinyxml2::XMLElement* ge = doc.NewElement(element.c_str());
        std::string entry = g.kind == kPluginGroup ? "" : ProjectNameToStored(g.entry);
        ge->SetAttribute("entry", entry.c_str());
        for (const std::string& f : g.files) {
            tinyxml2::XMLElement* fe = doc.NewElement("file");
            fe->SetAttribute("name", ProjectNameToStored(f).c_str());
            ge->InsertEndChild(fe);
        }
        root->InsertEndChild(ge);
    }
    tinyxml2::XMLPrinter printer(nullptr, false);
    doc.Print(&printer);
    return std::string(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
}

bool WriteProjectFile(const std::string& path, const ProjectFile& project) {
    return WriteWholeFile(path, FormatProjectFile(project));
}

std::string ProjectFolderOf(const std::string& project_file_path) {
    size_t slash = project_file_path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : project_file_path.substr(0, slash);
}

std::string ProjectGroupPath(const std::string& project_folder, int kind) {
    std::string path = project_folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + std::string(ProjectGroupFolder(kind));
}

std::string ProjectGroupFilePath(const std::string& project_folder, int kind,
                                 const std::string& relative) {
    std::string name = NormaliseProjectName(relative);
    std::string path = ProjectGroupPath(project_folder, kind);
    return name.empty() ? path : path + "/" + name;
}

bool AddPluginGroupToFile(const std::string& path) {
    std::string bytes;
    tinyxml2::XMLDocument doc;
    if (!ReadRegularFile(path, &bytes, kMaxProjectFileBytes) ||
        doc.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS)
        return false;
    tinyxml2::XMLElement* root = doc.FirstChildElement();
    if (!root)
        return false;
    tinyxml2::XMLElement* group = doc.NewElement("luae");
    for (const char* name : {kPluginFolderX86, kPluginFolderArm}) {
        tinyxml2::XMLElement* f = doc.NewElement("file");
        f->SetAttribute("name", name);
        group->InsertEndChild(f);
    }
    root->InsertEndChild(group);
    tinyxml2::XMLPrinter printer(nullptr, false);
    doc.Print(&printer);
    return WriteWholeFile(path, std::string(printer.CStr(), printer.CStrSize() - 1));
}
