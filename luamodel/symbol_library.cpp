#include "luamodel/symbol_library.h"

#include <memory>
#include <typeinfo>

#include "resources/embedded_resources.h"

namespace {

std::string_view BuiltinResource() {
    return FindEmbeddedResource("symbols.xml");
}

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

SymbolXmlResult LoadSymbolsInto(SymbolTrie& trie, std::string_view gbkBytes,
                                SymbolXmlSource source) {
    return ReadSymbolXml(gbkBytes, source, [&trie](Symbol&& symbol) {
        const std::u16string key = SymbolKey(symbol.name);
        trie.Insert(key, std::make_unique<Symbol>(std::move(symbol)));
    });
}

bool SymbolLibrary::LoadBuiltinSymbols() {
    const std::string_view bytes = BuiltinResource();
    if (bytes.empty())
        return false;
    return LoadSymbolsInto(m_trie, bytes).status == SymbolXmlStatus::kOk;
}

std::size_t FindSymbolsByPrefix(const SymbolTrie& trie, int kind, std::string_view prefix,
                                std::vector<Symbol*>& list) {
    AppendOfKind(trie.FindNode(SymbolKey(prefix)), kind, list);
    return list.size();
}

std::size_t SymbolLibrary::FindSymbolsByPrefix(int kind, std::string_view prefix,
                                               std::vector<Symbol*>& list) const {
    return ::FindSymbolsByPrefix(m_trie, kind, prefix, list);
}

std::size_t SymbolLibrary::GetSymbolsOfKind(std::vector<Symbol*>& list, int kind) const {
    AppendOfKind(&m_trie.root(), kind, list);
    return list.size();
}

std::size_t SymbolLibrary::FindFunctionsByPrefix(std::string_view prefix,
                                                 std::vector<Symbol*>& list) const {
    return FindSymbolsByPrefix(kSymbolFunction, prefix, list);
}

std::size_t SymbolLibrary::FindUiElementsByPrefix(std::string_view prefix,
                                                  std::vector<Symbol*>& list) const {
    if (prefix == "<")
        return GetSymbolsOfKind(list, kSymbolUiElement);
    return FindSymbolsByPrefix(kSymbolUiElement, prefix, list);
}

bool FindBuiltinSymbolData(int kind, std::string_view name, std::string* data) {
    // As in the library, the first symbol of the name is the one there is.
    bool seen = false, found = false;
    ReadSymbolXml(BuiltinResource(), SymbolXmlSource::kLibrary, [&](Symbol&& symbol) {
        if (seen || symbol.name != name)
            return;
        seen = true;
        if (symbol.kind == kind) {
            *data = std::move(symbol.data);
            found = true;
        }
    });
    return found;
}
