#include "editor/plugin_symbols.h"

#include <map>
#include <memory>

#include "luamodel/symbol.h"
#include "luamodel/symbol_trie.h"
#include "project/core/plugin_file.h"
#include "project/core/project_file.h"

namespace {

constexpr int kPluginSymbolKind = 5;

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

std::string LoadProjectPluginSymbols(const std::string& projectFile, SymbolTrie* trie) {
    ProjectFile project;
    if (projectFile.empty() || !ReadProjectFile(projectFile, &project))
        return {};
    const ProjectGroup* plugins = project.Group(kPluginGroup);
    if (!plugins)
        return {};
    std::string folder = ProjectFolderOf(projectFile);
    std::string keywords;
    for (const std::string& name : plugins->files) {
        std::string path = ProjectGroupFilePath(folder, kPluginGroup, name);
        if (!EndsWith(path, ".luae"))
            continue;
        PluginFile plugin;
        if (!plugin.LoadPluginFile(path))
            continue;
        std::map<std::string, Symbol> symbols;
        plugin.ParsePluginApi(&symbols);
        for (const auto& [symbolName, described] : symbols) {
            keywords += symbolName;
            keywords += ' ';
            auto symbol = std::make_unique<Symbol>();
            symbol->kind = kPluginSymbolKind;
            symbol->name = symbolName;
            symbol->data = symbolName;
            symbol->tip = described.tip;
            symbol->category = described.category;
            symbol->demo = described.demo;
            trie->Insert(SymbolKey(symbolName), std::move(symbol));
        }
    }
    return keywords;
}
