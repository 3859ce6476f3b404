#include "luamodel/symbol_library.h"

#include <memory>
#include <typeinfo>

#include "resources/embedded_resources.h"

namespace {

SymbolTrie g_builtinTrie;

void AppendOfKind(const SymbolTrieNode* node, int kind, std::vector<Symbol*>& list) {
    SymbolTrie::VisitInOrder(node, [kind, &list](trie_data* payload) {
        // Symbol is final: the exact type check is dynamic_cast's cheaper form.
        if (typeid(*payload) != typeid(Symbol))
            return;
        auto* symbol = static_cast<Symbol*>(payload);
        if (symbol->kind == kind)
            list.push_back(symbol);
    });
}

} // namespace

SymbolTrie* const g_pSymbolTrie = &g_builtinTrie;

SymbolXmlResult LoadSymbolsInto(SymbolTrie& trie, std::string_view gbkBytes,
                                SymbolXmlSource source) {
    return ReadSymbolXml(gbkBytes, source, [&trie](Symbol&& symbol) {
        const std::u16string key = SymbolKey(symbol.name);
        trie.Insert(key, std::make_unique<Symbol>(std::move(symbol)));
    });
}

bool LoadBuiltinSymbols() {
    const std::string_view bytes = FindEmbeddedResource("symbols.xml");
    if (bytes.empty())
        return false;
    return LoadSymbolsInto(*g_pSymbolTrie, bytes).status == SymbolXmlStatus::kOk;
}

std::size_t FindSymbolsByPrefix(const SymbolTrie& trie, int kind, std::string_view prefix,
                                std::vector<Symbol*>& list) {
    AppendOfKind(trie.FindNode(SymbolKey(prefix)), kind, list);
    return list.size();
}

std::size_t FindSymbolsByPrefix(int kind, std::string_view prefix, std::vector<Symbol*>& list) {
    return FindSymbolsByPrefix(*g_pSymbolTrie, kind, prefix, list);
}

std::size_t GetSymbolsOfKind(std::vector<Symbol*>& list, int kind) {
    AppendOfKind(&g_pSymbolTrie->root(), kind, list);
    return list.size();
}

std::size_t FindFunctionsByPrefix(std::string_view prefix, std::vector<Symbol*>& list) {
    return FindSymbolsByPrefix(kSymbolFunction, prefix, list);
}

std::size_t FindUiElementsByPrefix(std::string_view prefix, std::vector<Symbol*>& list) {
    if (prefix == "<")
        return GetSymbolsOfKind(list, kSymbolUiElement);
    return FindSymbolsByPrefix(kSymbolUiElement, prefix, list);
}
