#pragma once

// One entry of the script API as the editor's language services know it: a Lua function, a
// variable or a UI layout element, read from the built-in library or from a plug-in description.
//
// Every text is UTF-8. The library and plug-in descriptions store GBK bytes; the reader
// (symbol_xml.h) converts them once while loading, so nothing else sees GBK.

#include <string>

// Payload base of a SymbolTrie; the trie owns its payloads and destroys them through this.
struct trie_data {
    virtual ~trie_data() = default;
};

enum SymbolKind {
    kSymbolFunction = 0,
    kSymbolGlobalVar = 1,
    kSymbolLocalVar = 2,
    kSymbolUiElement = 3,
    kSymbolPlugin = 4, // only plug-in descriptions produce it
    kSymbolOther = 5,
};

struct Symbol final : trie_data {
    int kind = kSymbolOther;
    std::string name;     // the trie key
    std::string tip;      // description for hover tips, the popup and the reference pane
    std::string data;     // text inserted when the symbol is chosen for completion
    std::string category; // name of the category it came from
    std::string demo;     // example code
};
