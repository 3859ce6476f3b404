#include "project/core/recent_projects.h"

#include "base/file_util.h"
#include "base/path_parts.h"
#include "project/core/project_io.h"

#include <sys/stat.h>
#include <tinyxml2.h>

#include <set>

namespace {

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

const char kDeclaration[] = "xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"";
const std::uint64_t kMaxListBytes = 16u << 20;

bool LoadList(const std::string& listPath, XMLDocument* doc) {
    std::string bytes;
    return ReadRegularFile(listPath, &bytes, kMaxListBytes) &&
           doc->Parse(bytes.data(), bytes.size()) == tinyxml2::XML_SUCCESS &&
           doc->FirstChildElement() != nullptr;
}

bool SaveList(const std::string& listPath, XMLDocument* doc) {
    tinyxml2::XMLPrinter printer(nullptr, false);
    doc->Print(&printer);
    return WriteWholeFile(listPath, std::string(printer.CStr(), printer.CStrSize() - 1));
}

std::string PathOf(const XMLElement* li) {
    const char* p = li->Attribute("path");
    return p ? p : "";
}

bool IsExistingFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

bool AddRecentProject(const std::string& listPath, const std::string& projectPath) {
    XMLDocument doc;
    if (!LoadList(listPath, &doc)) {
        doc.Clear();
        doc.InsertEndChild(doc.NewDeclaration(kDeclaration));
        doc.InsertEndChild(doc.NewElement("list"));
    }
    XMLElement* li = doc.NewElement("li");
    li->SetAttribute("path", PathParts(projectPath).Native().c_str());
    doc.FirstChildElement()->InsertEndChild(li);
    return SaveList(listPath, &doc);
}

bool RemoveRecentProject(const std::string& listPath, const std::string& projectPath) {
    XMLDocument doc;
    if (!LoadList(listPath, &doc))
        return false;
    PathParts wanted(projectPath);
    XMLElement* list = doc.FirstChildElement();
    for (XMLElement* li = list->FirstChildElement("li"); li; li = li->NextSiblingElement()) {
        if (PathParts(PathOf(li)) == wanted) {
            list->DeleteChild(li);
            break;
        }
    }
    return SaveList(listPath, &doc);
}

std::vector<std::string> ReadRecentProjects(const std::string& listPath) {
    std::vector<std::string> paths;
    XMLDocument doc;
    if (!LoadList(listPath, &doc))
        return paths;
    for (const XMLElement* li = doc.FirstChildElement()->FirstChildElement("li"); li;
         li = li->NextSiblingElement())
        paths.push_back(PathOf(li));
    return paths;
}

void LoadRecentProjects(const std::string& listPath,
                        const std::function<void(const std::string&)>& open) {
    XMLDocument doc;
    if (!LoadList(listPath, &doc))
        return;
    // Opening may add to the list file; this pass works on what it read and writes that back.
    XMLElement* list = doc.FirstChildElement();
    std::set<std::string> seen;
    std::vector<std::string> toOpen;
    for (XMLElement* li = list->FirstChildElement("li"); li;) {
        XMLElement* next = li->NextSiblingElement();
        std::string path = PathOf(li);
        if (!IsExistingFile(path))
            list->DeleteChild(li);
        else if (seen.insert(path).second)
            toOpen.push_back(path);
        li = next;
    }
    SaveList(listPath, &doc);
    for (const std::string& path : toOpen)
        open(path);
}
