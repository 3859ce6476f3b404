#include "luamodel/symbol_trie.h"

#include <algorithm>

namespace {

using Child = std::pair<char16_t, std::unique_ptr<SymbolTrieNode>>;

bool UnitBefore(const Child& child, char16_t unit) {
    return child.first < unit;
}

} // namespace

// Nodes are torn down from an explicit list, so a very long key cannot exhaust the stack.
SymbolTrieNode::~SymbolTrieNode() {
    std::vector<std::unique_ptr<SymbolTrieNode>> pending;
    for (Child& c : m_children)
        pending.push_back(std::move(c.second));
    m_children.clear();
    while (!pending.empty()) {
        std::unique_ptr<SymbolTrieNode> node = std::move(pending.back());
        pending.pop_back();
        for (Child& c : node->m_children)
            pending.push_back(std::move(c.second));
        node->m_children.clear();
    }
}

const SymbolTrieNode* SymbolTrieNode::child(char16_t unit) const {
    auto it = std::lower_bound(m_children.begin(), m_children.end(), unit, UnitBefore);
    if (it == m_children.end() || it->first != unit)
        return nullptr;
    return it->second.get();
}

SymbolTrieNode* SymbolTrieNode::childOrCreate(char16_t unit) {
    auto it = std::lower_bound(m_children.begin(), m_children.end(), unit, UnitBefore);
    if (it == m_children.end() || it->first != unit)
        it = m_children.emplace(it, unit, std::make_unique<SymbolTrieNode>());
    return it->second.get();
}

SymbolTrie::SymbolTrie() : m_root(std::make_unique<SymbolTrieNode>()) {}

SymbolTrie::~SymbolTrie() = default;

bool SymbolTrie::Insert(std::u16string_view key, std::unique_ptr<trie_data> payload) {
    if (key.empty() || !payload)
        return false;
    SymbolTrieNode* node = m_root.get();
    for (char16_t unit : key)
        node = node->childOrCreate(unit);
    if (node->m_payload)
        return false;
    node->m_payload = std::move(payload);
    ++m_size;
    return true;
}

const SymbolTrieNode* SymbolTrie::FindNode(std::u16string_view prefix) const {
    const SymbolTrieNode* node = m_root.get();
    for (char16_t unit : prefix) {
        node = node->child(unit);
        if (!node)
            return nullptr;
    }
    return node;
}

void SymbolTrie::Collect(const SymbolTrieNode* node, std::vector<trie_data*>& list) {
    VisitInOrder(node, [&list](trie_data* payload) { list.push_back(payload); });
}

std::vector<trie_data*> SymbolTrie::FindByPrefix(std::u16string_view prefix) const {
    std::vector<trie_data*> list;
    Collect(FindNode(prefix), list);
    return list;
}

std::vector<trie_data*> SymbolTrie::GetAll() const {
    return FindByPrefix({});
}

void SymbolTrie::Clear() {
    m_root = std::make_unique<SymbolTrieNode>();
    m_size = 0;
}

std::u16string SymbolKey(std::string_view utf8) {
    std::u16string key;
    key.reserve(utf8.size());
    std::size_t i = 0;
    const std::size_t n = utf8.size();
    while (i < n) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        char32_t min = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            len = 2, cp = lead & 0x1F, min = 0x80;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            len = 3, cp = lead & 0x0F, min = 0x800;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            len = 4, cp = lead & 0x07, min = 0x10000;
        }
        std::size_t used = 1;
        while (used < len && i + used < n &&
               (static_cast<unsigned char>(utf8[i + used]) & 0xC0) == 0x80) {
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + used]) & 0x3F);
            ++used;
        }
        if (used < len || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
            cp = 0xFFFD;
        i += used;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            key.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            key.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            key.push_back(static_cast<char16_t>(cp));
        }
    }
    return key;
}
