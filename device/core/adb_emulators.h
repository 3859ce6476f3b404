#pragma once

// Android emulators recognised among the running processes by their executable names, each with
// the fixed local ports on which adb reaches it.

#include <string>
#include <utility>
#include <vector>

using EmulatorTable = std::vector<std::pair<std::string, std::vector<int>>>;

// The known emulators in table order; names compare exactly, case-sensitive.
const EmulatorTable& DefaultEmulatorTable();

// The names a process goes by: the last component of its executable's path and of its first
// argument (split at "/" and "\", so a Windows program under Wine is recognised too).
std::vector<std::string> ProcessNames(const std::string& procRoot, const std::string& pid);

// The port lists of the running emulators, one per matching process, in the order of the
// process folders under procRoot. False when procRoot cannot be listed.
bool FindRunningEmulators(const std::string& procRoot, const EmulatorTable& table,
                          std::vector<std::vector<int>>* found);
