#include "project/core/recent_projects.h"

#include "base/atomic_file.h"
#include "base/file_util.h"
#include "base/path_parts.h"
#include "project/core/project_io.h"
#include "project/core/xml_limits.h"

#include <cctype>
#include <cstdio>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <tinyxml2.h>

namespace {

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

const char kDeclaration[] = "xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"";

void StartList(XMLDocument* doc) {
    doc->Clear();
    doc->InsertEndChild(doc->NewDeclaration(kDeclaration));
    doc->InsertEndChild(doc->NewElement("list"));
}

// The `li` tags of a damaged list that are whole (from "<li" to its ">"), in order, into a new
// list.
void SalvageEntries(std::string_view bytes, XMLDocument* doc) {
    StartList(doc);
    XMLElement* list = doc->FirstChildElement();
    size_t at = 0;
    while ((at = bytes.find("<li", at)) != std::string_view::npos) {
        size_t i = at + 3;
        if (i >= bytes.size() || !(std::isspace(static_cast<unsigned char>(bytes[i])) ||
                                   bytes[i] == '/' || bytes[i] == '>')) {
            at = i;
            continue;
        }
        char quote = 0;
        for (; i < bytes.size(); ++i) {
            if (quote) {
                if (bytes[i] == quote)
                    quote = 0;
            } else if (bytes[i] == '"' || bytes[i] == '\'') {
                quote = bytes[i];
            } else if (bytes[i] == '>' || bytes[i] == '<') {
                break;
            }
        }
        if (i >= bytes.size() || bytes[i] != '>') {
            at = i;
            continue;
        }
        std::string tag(bytes.substr(at, i - at));
        if (tag.back() != '/')
            tag += '/';
        tag += '>';
        at = i + 1;
        XMLDocument one;
        if (!XmlLimitBreach(tag, kRecentListLimits).empty() ||
            one.Parse(tag.data(), tag.size()) != tinyxml2::XML_SUCCESS)
            continue;
        if (const char* path = one.FirstChildElement()->Attribute("path")) {
            XMLElement* li = doc->NewElement("li");
            li->SetAttribute("path", path);
            list->InsertEndChild(li);
        }
    }
}

// Loads the list. A damaged one is kept beside as "hisproj.xml.bad" and replaced by the entries
// that were whole; every caller saves the list afterwards. False when there is no list, or one
// that cannot be read.
bool LoadList(const std::string& listPath, XMLDocument* doc) {
    struct stat st {};
    if (::stat(listPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::string bytes;
    std::string aside = listPath + ".bad";
    if (static_cast<std::uint64_t>(st.st_size) > kRecentListLimits.maxBytes) {
        // Too large to read: moved aside whole (the file behind a link, which stays).
        std::string target = ResolveWriteTarget(listPath);
        if (std::rename(target.c_str(), (target + ".bad").c_str()) != 0)
            return false;
        StartList(doc);
    } else {
        if (!ReadRegularFile(listPath, &bytes, kRecentListLimits.maxBytes))
            return false;
        if (XmlLimitBreach(bytes, kRecentListLimits).empty() &&
            doc->Parse(bytes.data(), bytes.size()) == tinyxml2::XML_SUCCESS &&
            doc->FirstChildElement() != nullptr)
            return true;
        // A copy, so that the list behind a link is rewritten in place.
        if (!WriteWholeFile(aside, bytes))
            return false;
        SalvageEntries(bytes, doc);
    }
    return true;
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
    if (!LoadList(listPath, &doc))
        StartList(&doc);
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
    const std::string canonical = CanonicalPath(projectPath);
    XMLElement* list = doc.FirstChildElement();
    for (XMLElement* li = list->FirstChildElement("li"); li; li = li->NextSiblingElement()) {
        if (PathParts(PathOf(li)) == wanted || CanonicalPath(PathOf(li)) == canonical) {
            list->DeleteChild(li);
            break;
        }
    }
    return SaveList(listPath, &doc);
}

std::vector<std::string> ReadRecentProjects(const std::string& listPath) {
    std::vector<std::string> paths;
    XMLDocument doc;
    std::string bytes;
    if (!ReadXmlFile(listPath, kRecentListLimits, &bytes, nullptr) ||
        doc.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS || !doc.FirstChildElement())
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
        else if (seen.insert(CanonicalPath(path)).second)
            toOpen.push_back(path);
        li = next;
    }
    SaveList(listPath, &doc);
    for (const std::string& path : toOpen)
        open(path);
}
