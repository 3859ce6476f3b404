#pragma once

// What the new-file and new-project dialogs decide, without the windows.

#include <string>
#include <vector>

// Entries of the new-file dialog's type list for the preset type (1 script, 2 resource package,
// 3 layout): scripts offer "脚本" then "文件夹", the others their own type only, any other type
// one empty entry.
std::vector<std::string> NewFileTypeChoices(int presetType);

// The new-file dialog's OK: keeps only the base name of what was typed (a folder part and an
// extension are dropped), trims blanks, and adds the type's extension. A choice other than the
// first makes a folder (type 0, no extension). False when nothing usable remains: the dialog then
// ends as cancelled.
bool ResolveNewFileName(const std::string& typed, int presetType, int choice, std::string* name,
                        int* type);

// The folder the new-project dialog starts in: "projpath" from the settings when it names a
// folder, else "script" under the application folder (created when missing).
std::string InitialProjectFolder();

// The new-project dialog's OK. Returns the message to show ("项目名称不能设置为空。",
// "路径名称不能设置为空。") and keeps the dialog open, or "" when accepted: folder then ends with
// "/" and is stored as "projpath".
std::string AcceptNewProject(const std::string& name, std::string* folder);

// A folder chosen with the browse button: stored as "projpath".
void RememberProjectFolder(const std::string& folder);
