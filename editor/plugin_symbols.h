#pragma once

// The plug-in functions of a project as a second symbol source of Lua views.

#include <string>

class SymbolTrie;

// Reads the project file's plug-in group and every ".luae" it lists (in the project's "插件"
// folder) and inserts each described function into `trie` as a symbol of kind 5 whose completion
// text is its name; the first symbol of a name stays. Returns the names, each followed by one
// space, per plug-in in ascending name order: keyword set 2 of the editor. Unreadable projects,
// plug-ins or descriptions add nothing.
std::string LoadProjectPluginSymbols(const std::string& projectFile, SymbolTrie* trie);
