#include "editor/find_scope.h"

#include <wx/docview.h>

#include "base/path_parts.h"
#include "editor/vemt_doc.h"
#include "project/core/project_file.h"

namespace {

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string PathOf(wxDocument* doc) {
    return doc->GetFilename().utf8_string();
}

// A document without a file has nothing on disk to search; saving it would ask for a name.
bool SaveToOwnPath(wxDocument* doc) {
    if (PathOf(doc).empty())
        return false;
    doc->Save();
    return true;
}

void AddRequest(const FindRequest& model, const std::string& tag, const std::string& path,
                std::vector<FindRequest>* out) {
    FindRequest request = model;
    request.tag = tag;
    request.path = path;
    out->push_back(std::move(request));
}

bool CurrentDocument(wxDocument* active, const FindRequest& model, std::vector<FindRequest>* out) {
    if (!SaveToOwnPath(active))
        return false;
    std::string path = PathOf(active);
    if (EndsWith(path, ".lua"))
        AddRequest(model, kScriptTag, path, out);
    else if (EndsWith(path, ".ui"))
        AddRequest(model, kLayoutTag, path, out);
    else
        return false;
    return true;
}

// Script and layout documents, template by template, each in opening order.
void OpenDocuments(const FindRequest& model, std::vector<FindRequest>* out) {
    wxDocManager* manager = wxDocManager::GetDocumentManager();
    for (wxDocTemplate* tmpl : manager->GetTemplatesVector()) {
        for (wxDocument* doc : manager->GetDocumentsVector()) {
            if (doc->GetDocumentTemplate() != tmpl)
                continue;
            bool layout = dynamic_cast<CUIDoc*>(doc) != nullptr;
            if (!layout && !dynamic_cast<CvemtDoc*>(doc))
                continue;
            if (SaveToOwnPath(doc))
                AddRequest(model, layout ? kLayoutTag : kScriptTag, PathOf(doc), out);
        }
    }
}

void ProjectDocuments(const std::string& projectFile, const FindRequest& model,
                      std::vector<FindRequest>* out) {
    PathParts folder(model.projectFolder);
    for (wxDocument* doc : wxDocManager::GetDocumentManager()->GetDocumentsVector())
        if (!PathOf(doc).empty() && PathParts(PathOf(doc)).StartsWith(folder))
            SaveToOwnPath(doc);
    CollectProjectFiles(projectFile, kScriptGroup, kScriptTag, model, out);
    CollectProjectFiles(projectFile, kUiGroup, kLayoutTag, model, out);
}

} // namespace

bool BuildFindRequests(int scope, wxDocument* active, const std::string& projectFile,
                       const FindRequest& model, std::vector<FindRequest>* out) {
    switch (scope) {
    case kFindScopeDocument:
        return active && CurrentDocument(active, model, out);
    case kFindScopeOpen:
        OpenDocuments(model, out);
        return true;
    case kFindScopeProject:
        ProjectDocuments(projectFile, model, out);
        return true;
    default:
        return false;
    }
}

void CollectProjectFiles(const std::string& projectFile, int groupKind, const std::string& tag,
                         const FindRequest& model, std::vector<FindRequest>* out) {
    ProjectFile project;
    if (!ReadProjectFile(projectFile, &project))
        return;
    const ProjectGroup* group = project.Group(groupKind);
    if (!group)
        return;
    std::vector<FindRequest> requests = GroupFindRequests(model, tag, group->entry, group->files);
    out->insert(out->end(), requests.begin(), requests.end());
}
