#pragma once

// The files a find-all run searches, by the scope chosen in the find dialog. Every open document
// searched is saved first, since the run reads the files from disk.

#include <string>
#include <vector>

#include "editor/core/find_in_files.h"

class wxDocument;

// Entries of the scope list, in list order.
enum FindScope : int {
    kFindScopeDocument = 0, // "当前文档"
    kFindScopeOpen = 1,     // "所有打开文档"
    kFindScopeProject = 2,  // "当前项目"
};

// The requests of a run for the active document of a project. The model carries the text, the
// project folder and the flags. False when the command stops: the current document is neither a
// script nor a layout, or the scope is unknown.
bool BuildFindRequests(int scope, wxDocument* active, const std::string& projectFile,
                       const FindRequest& model, std::vector<FindRequest>* out);

// Appends the entry and the listed files of one group (kScriptGroup, kUiGroup) of the project
// file; nothing when the file cannot be read or has no such group.
void CollectProjectFiles(const std::string& projectFile, int groupKind, const std::string& tag,
                         const FindRequest& model, std::vector<FindRequest>* out);
