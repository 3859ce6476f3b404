#pragma once

// Creating a project on disk and the first files of its groups.

#include <string>

// Checks a project name: one path part, not "." or "..", not empty after trimming blanks.
bool IsValidProjectName(const std::string& name);

// Creates parent/name/ (which must not exist yet) with the groups' folders and entry files
// (name.lua, name.ui, name.rc) and the project file name.kdproj listing lua, ui, rc in that
// order. False when the folder exists already, the name is not valid or the folder cannot be
// made; nothing is written then. The plug-in group is added when the project is first opened.
bool CreateProject(const std::string& parent, const std::string& name, std::string* projectFile);

// A new resource package: a zip file whose only entry is the directory "res" (an existing file
// is overwritten). False for a folder or when it cannot be written.
bool CreateEmptyResPackage(const std::string& path);
// A new layout file holding the library's window template ("窗口", in GBK). False when the file
// exists already or cannot be created; an empty file when the library has no window template.
bool CreateUiFileFromTemplate(const std::string& path);
