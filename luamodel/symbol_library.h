#pragma once

// The built-in symbol library: the process-wide trie and its queries. Filled once at start-up,
// then only read, on the user-interface thread. Texts are UTF-8 (converted from the GBK resource
// while loading).

#include <cstddef>
#include <string_view>
#include <vector>

#include "luamodel/symbol.h"
#include "luamodel/symbol_trie.h"
#include "luamodel/symbol_xml.h"

// Lives for the whole process; emptied when the process ends.
extern SymbolTrie* const g_pSymbolTrie;

// Reads the compiled-in "symbols.xml" into g_pSymbolTrie. False, with the trie unchanged, when
// the resource is missing or does not parse.
bool LoadBuiltinSymbols();

// Reads a library description into a trie; the first symbol of a name wins.
SymbolXmlResult LoadSymbolsInto(SymbolTrie& trie, std::string_view gbkBytes,
                                SymbolXmlSource source = SymbolXmlSource::kLibrary);

// The queries append to the caller's list (never emptying it) and return its new size. Results
// come in the trie's collection order.
std::size_t FindSymbolsByPrefix(const SymbolTrie& trie, int kind, std::string_view prefix,
                                std::vector<Symbol*>& list);
// The same on the built-in library.
std::size_t FindSymbolsByPrefix(int kind, std::string_view prefix, std::vector<Symbol*>& list);
std::size_t GetSymbolsOfKind(std::vector<Symbol*>& list, int kind);
std::size_t FindFunctionsByPrefix(std::string_view prefix, std::vector<Symbol*>& list);
// The prefix "<" (a tag being opened) lists every UI element.
std::size_t FindUiElementsByPrefix(std::string_view prefix, std::vector<Symbol*>& list);
