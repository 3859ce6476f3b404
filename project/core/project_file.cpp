#include "project/core/project_file.h"

#include "base/file_util.h"
#include "base/gbk.h"
#include "base/path_parts.h"
#include "project/core/project_io.h"
#include "project/core/xml_limits.h"

#include <tinyxml2.h>

#include <cstring>

namespace {

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

struct GroupNames {
    const char* element;
    const char* folder;
};
const GroupNames kGroups[kProjectGroupCount] = {
    {"lua", "脚本"}, {"rc", "资源"}, {"ui", "界面"}, {"luae", "插件"}};

const char kDeclaration[] = "xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"";

std::string Attribute(const XMLElement* e, const char* name, bool* present) {
    const char* v = e->Attribute(name);
    if (present)
        *present = v != nullptr;
    return v ? std::string(v) : std::string();
}

// One node and what it holds as compact XML text.
std::string NodeText(const XMLNode* node) {
    tinyxml2::XMLPrinter printer(nullptr, true);
    node->Accept(&printer);
    return std::string(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
}

XmlAttributes OtherAttributes(const XMLElement* e, const char* known) {
    XmlAttributes kept;
    for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next())
        if (std::strcmp(a->Name(), known) != 0)
            kept.emplace_back(a->Name(), a->Value());
    return kept;
}

// Appends the nodes written as XML text (NodeText) to parent.
void AppendNodes(XMLDocument* doc, XMLNode* parent, const std::string& text) {
    if (text.empty())
        return;
    XMLDocument holder;
    std::string wrapped = "<k>" + text + "</k>";
    if (holder.Parse(wrapped.data(), wrapped.size()) != tinyxml2::XML_SUCCESS)
        return;
    for (const XMLNode* n = holder.FirstChildElement()->FirstChild(); n; n = n->NextSibling())
        parent->InsertEndChild(n->DeepClone(doc));
}

void SetAttributes(XMLElement* e, const XmlAttributes& attributes) {
    for (const auto& [name, value] : attributes)
        if (!e->Attribute(name.c_str()))
            e->SetAttribute(name.c_str(), value.c_str());
}

bool IsOwnDeclaration(const XMLNode* node) {
    const tinyxml2::XMLDeclaration* d = node->ToDeclaration();
    return d && std::strncmp(d->Value(), "xml", 3) == 0;
}

void ReadGroup(const XMLElement* element, int kind, ProjectGroup* group) {
    group->kind = kind;
    std::string entry = Attribute(element, "entry", &group->has_entry);
    if (ProjectNameClimbsOut(entry))
        group->entry_outside = StoredTextToUtf8(entry);
    else
        group->entry = ProjectNameFromStored(entry);
    group->kept_attributes = OtherAttributes(element, "entry");
    const XMLElement* first = element->FirstChildElement("file");
    bool listing = false;
    for (const XMLNode* n = element->FirstChild(); n; n = n->NextSibling()) {
        listing = listing || n == first;
        const XMLElement* f = n->ToElement();
        if (!listing) {
            group->kept_before += NodeText(n);
            continue;
        }
        bool named = false;
        std::string name = f ? Attribute(f, "name", &named) : std::string();
        if (named && !ProjectNameClimbsOut(name)) {
            group->files.push_back(ProjectNameFromStored(name));
            continue;
        }
        if (named)
            group->outside.push_back(StoredTextToUtf8(name));
        group->kept_after += NodeText(n);
    }
}

enum class Parsed { kOk, kNotXml, kNoElement };

// Parses bytes already checked against the limits; *errorLine gets the line of a syntax error.
Parsed ParseChecked(std::string_view bytes, ProjectFile* out, int* errorLine) {
    XMLDocument doc;
    if (doc.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS) {
        *errorLine = doc.ErrorLineNum();
        return Parsed::kNotXml;
    }
    const XMLElement* root = doc.FirstChildElement();
    if (!root)
        return Parsed::kNoElement;
    ProjectFile project;
    std::string name = Attribute(root, "projname", &project.has_name);
    project.name = StoredTextToUtf8(name);
    project.kept_attributes = OtherAttributes(root, "projname");
    for (const XMLNode* n = root->FirstChild(); n; n = n->NextSibling()) {
        const XMLElement* e = n->ToElement();
        int kind = e ? ProjectGroupKindOfElement(e->Name()) : 0;
        if (kind == 0 || project.Group(kind)) {
            project.kept_inside += NodeText(n);
            continue;
        }
        project.groups.emplace_back();
        ReadGroup(e, kind, &project.groups.back());
    }
    bool before = true;
    for (const XMLNode* n = doc.FirstChild(); n; n = n->NextSibling()) {
        if (n == root) {
            before = false;
        } else if (!IsOwnDeclaration(n) && !n->ToText()) { // text outside the root is no XML
            (before ? project.kept_before_root : project.kept_after_root) += NodeText(n);
        }
    }
    *out = std::move(project);
    return Parsed::kOk;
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
    int line = 0;
    return XmlLimitBreach(bytes, kProjectFileLimits).empty() &&
           ParseChecked(bytes, out, &line) == Parsed::kOk;
}

bool ReadProjectFile(const std::string& path, ProjectFile* out) {
    return ReadProjectFileChecked(path, out, nullptr) == ProjectFileRead::kRead;
}

ProjectFileRead ReadProjectFileChecked(const std::string& path, ProjectFile* out,
                                       std::string* problem) {
    std::string bytes, reason;
    int line = 0;
    ProjectFileRead result = ProjectFileRead::kRead;
    if (!ReadXmlFile(path, kProjectFileLimits, &bytes, &reason)) {
        result = ProjectFileRead::kUnreadable;
    } else if (bytes.empty()) {
        result = ProjectFileRead::kUnreadable;
        reason = "是空文件";
    } else {
        switch (ParseChecked(bytes, out, &line)) {
        case Parsed::kOk:
            break;
        case Parsed::kNotXml:
            result = ProjectFileRead::kUnreadable;
            reason = line > 0 ? "不是有效的XML(第" + std::to_string(line) + "行有误)"
                              : std::string("不是有效的XML");
            break;
        case Parsed::kNoElement:
            result = ProjectFileRead::kNoElement;
            reason = "没有根元素";
            break;
        }
    }
    if (result != ProjectFileRead::kRead && problem)
        *problem = ProjectFileProblem(path, reason);
    return result;
}

std::string ProjectFileProblem(const std::string& path, const std::string& reason) {
    return "无法打开项目文件:" + path + "(" + reason + ")";
}

std::string MissingGroupsReason(const ProjectFile& project) {
    std::string missing;
    for (int kind = kScriptGroup; kind <= kUiGroup; ++kind) {
        if (project.Group(kind))
            continue;
        if (!missing.empty())
            missing += "、";
        missing += std::string(ProjectGroupFolder(kind)) + "分组(" +
                   std::string(ProjectGroupElement(kind)) + ")";
    }
    return missing.empty() ? missing : "缺少" + missing;
}

std::string EntryOutsideReason(const ProjectFile& project) {
    for (int kind = kScriptGroup; kind <= kUiGroup; ++kind) {
        const ProjectGroup* g = project.Group(kind);
        if (g && !g->entry_outside.empty())
            return "入口文件不在项目文件夹内:" + std::string(ProjectGroupFolder(kind)) + "/" +
                   g->entry_outside;
    }
    return std::string();
}

std::string FormatProjectFile(const ProjectFile& project) {
    XMLDocument doc;
    doc.InsertEndChild(doc.NewDeclaration(kDeclaration));
    AppendNodes(&doc, &doc, project.kept_before_root);
    XMLElement* root = doc.NewElement("kdproj");
    root->SetAttribute("projname", Utf8ToStoredText(project.name).c_str());
    SetAttributes(root, project.kept_attributes);
    doc.InsertEndChild(root);
    for (const ProjectGroup& g : project.groups) {
        std::string element(ProjectGroupElement(g.kind));
        if (element.empty())
            continue;
        XMLElement* ge = doc.NewElement(element.c_str());
        std::string entry = g.kind == kPluginGroup ? "" : ProjectNameToStored(g.entry);
        ge->SetAttribute("entry", entry.c_str());
        SetAttributes(ge, g.kept_attributes);
        AppendNodes(&doc, ge, g.kept_before);
        for (const std::string& f : g.files) {
            XMLElement* fe = doc.NewElement("file");
            fe->SetAttribute("name", ProjectNameToStored(f).c_str());
            ge->InsertEndChild(fe);
        }
        AppendNodes(&doc, ge, g.kept_after);
        root->InsertEndChild(ge);
    }
    AppendNodes(&doc, root, project.kept_inside);
    AppendNodes(&doc, &doc, project.kept_after_root);
    tinyxml2::XMLPrinter printer(nullptr, false);
    doc.Print(&printer);
    std::string text(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
    if (!text.empty() && text.back() != '\n')
        text += '\n'; // a node after the root ends the file without one
    return text;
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
    if (!ReadXmlFile(path, kProjectFileLimits, &bytes, nullptr) ||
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
