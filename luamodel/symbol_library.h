#pragma once

// The built-in symbol library: the script API's functions, variables and UI elements, read from
// the compiled-in "symbols.xml" into a prefix tree. The application makes the one library at
// start-up and hands it to the windows that list, complete or describe symbols
// (IShell::Symbols()); tests make their own. Filled once, then only read. Texts are UTF-8
// (converted from the GBK resource while loading).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "luamodel/symbol.h"
#include "luamodel/symbol_trie.h"
#include "luamodel/symbol_xml.h"

class SymbolLibrary {
public:
    SymbolLibrary() = default;
    SymbolLibrary(const SymbolLibrary&) = delete;
    SymbolLibrary& operator=(const SymbolLibrary&) = delete;

    // Reads the compiled-in "symbols.xml". False, with the library unchanged, when the resource
    // is missing or does not parse.
    bool LoadBuiltinSymbols();

    const SymbolTrie& Trie() const { return m_trie; }
    bool empty() const { return m_trie.empty(); }

    // The queries append to the caller's list (never emptying it) and return its new size.
    // Results come in the trie's collection order.
    std::size_t FindSymbolsByPrefix(int kind, std::string_view prefix,
                                    std::vector<Symbol*>& list) const;
    std::size_t GetSymbolsOfKind(std::vector<Symbol*>& list, int kind) const;
    std::size_t FindFunctionsByPrefix(std::string_view prefix, std::vector<Symbol*>& list) const;
    // The prefix "<" (a tag being opened) lists every UI element.
    std::size_t FindUiElementsByPrefix(std::string_view prefix, std::vector<Symbol*>& list) const;

private:
    SymbolTrie m_trie;
};

// Reads a library description into a trie; the first symbol of a name wins.
SymbolXmlResult LoadSymbolsInto(SymbolTrie& trie, std::string_view gbkBytes,
                                SymbolXmlSource source = SymbolXmlSource::kLibrary);

// The symbols of `kind` in the trie whose name starts with prefix, appended to list as the
// library's queries append; returns the list's new size.
std::size_t FindSymbolsByPrefix(const SymbolTrie& trie, int kind, std::string_view prefix,
                                std::vector<Symbol*>& list);

// The data of the compiled-in library's first symbol of `kind` named `name`, read from the
// resource itself (for code that needs one fixed entry, such as a new layout's window template,
// and no library); false when there is none.
bool FindBuiltinSymbolData(int kind, std::string_view name, std::string* data);
