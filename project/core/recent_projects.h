#pragma once

// The recent-projects list "hisproj.xml": the projects open in the explorer, in the order they
// were first opened, reopened at the next start. UTF-8 XML, root `list`, one `li` per project
// with attribute `path` (the project file's native path). Readers take the first element as the
// root whatever its name.
//
// A damaged list (not XML, or beyond the limits of project/core/xml_limits.h) is kept beside it as
// "hisproj.xml.bad" by the first call that would rewrite it, and the entries that were whole
// (each `li` tag from "<li" to its ">") carry on in a new list.

#include <functional>
#include <string>
#include <vector>

// Appends the project (no duplicate check, no limit). A missing list is started afresh. False
// when the list could not be written.
bool AddRecentProject(const std::string& listPath, const std::string& projectPath);
// Removes the first entry naming the project (paths compared normalised, or naming one file
// through links). False when the list
// could not be read or written.
bool RemoveRecentProject(const std::string& listPath, const std::string& projectPath);
// The listed paths in order ("" for an entry without one); none for a damaged list.
std::vector<std::string> ReadRecentProjects(const std::string& listPath);
// Calls open for each listed project file that exists as a file, once per file (a repeated one,
// also through a link, is skipped and kept); entries whose file is gone (or is a folder) are
// removed. Saves the list.
void LoadRecentProjects(const std::string& listPath,
                        const std::function<void(const std::string&)>& open);
