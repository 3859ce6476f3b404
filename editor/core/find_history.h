#pragma once

// The find dialog's two history lists (texts searched for, replacements) and their place in the
// settings file: the attributes `findstr` and `replacestr` of the root element, each at most
// kStoredHistoryEntries entries from the top of its list joined with "#".

#include <string>
#include <vector>

constexpr int kStoredHistoryEntries = 10;
inline constexpr char kFindHistoryAttribute[] = "findstr";
inline constexpr char kReplaceHistoryAttribute[] = "replacestr";

// Both lists, newest entry first.
struct FindHistories {
    std::vector<std::string> find;
    std::vector<std::string> replace;
};

// Index of the entry equal to text (exact, case-sensitive), or -1.
int FindHistoryIndex(const std::vector<std::string>& list, const std::string& text);
// A stored value split at "#", empty pieces dropped, in stored order.
std::vector<std::string> SplitHistory(const std::string& stored);
// The first kStoredHistoryEntries entries, empty ones skipped, joined with "#".
std::string JoinHistory(const std::vector<std::string>& list);

// Reads both lists from the settings file. False (lists empty) when the file is missing or
// cannot be parsed.
bool LoadFindHistories(const std::string& cfgFile, FindHistories* out);
// Writes both lists into the settings file, keeping everything else in it. A list that stores as
// empty leaves its attribute as it was. A missing file is created with an empty `config` root; a
// file that cannot be parsed is left alone (false). The write is atomic.
bool SaveFindHistories(const std::string& cfgFile, const FindHistories& histories);
