#pragma once

// Prefix tree of symbols keyed by UTF-16 code units. Matching is exact per code unit, so it is
// case-sensitive. Walks are iterative: a key may be arbitrarily long without deepening the stack.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "luamodel/symbol.h"

class SymbolTrieNode {
public:
    SymbolTrieNode() = default;
    ~SymbolTrieNode();
    SymbolTrieNode(const SymbolTrieNode&) = delete;
    SymbolTrieNode& operator=(const SymbolTrieNode&) = delete;

    trie_data* payload() const { return m_payload.get(); }
    bool hasPayload() const { return m_payload != nullptr; }
    // Children in ascending code-unit order.
    const std::vector<std::pair<char16_t, std::unique_ptr<SymbolTrieNode>>>& children() const {
        return m_children;
    }
    const SymbolTrieNode* child(char16_t unit) const;

private:
    friend class SymbolTrie;
    SymbolTrieNode* childOrCreate(char16_t unit);

    std::unique_ptr<trie_data> m_payload;
    std::vector<std::pair<char16_t, std::unique_ptr<SymbolTrieNode>>> m_children;
};

class SymbolTrie {
public:
    SymbolTrie();
    ~SymbolTrie();
    SymbolTrie(const SymbolTrie&) = delete;
    SymbolTrie& operator=(const SymbolTrie&) = delete;

    // Stores the payload under the key. An empty key or a key already present keeps the trie as
    // it was (the first payload stored under a name wins) and destroys the new payload; the
    // result tells whether it was stored.
    bool Insert(std::u16string_view key, std::unique_ptr<trie_data> payload);
    // The root for an empty prefix; null as soon as a code unit has no child.
    const SymbolTrieNode* FindNode(std::u16string_view prefix) const;
    // Appends the payloads of the node's subtree in post-order: the children in ascending order,
    // then the node itself. For "a", "ab" and "b" this gives "ab", "a", "b".
    static void Collect(const SymbolTrieNode* node, std::vector<trie_data*>& list);
    // Calls visit(trie_data*) for each payload of the node's subtree, in Collect's order.
    template <typename Visit> static void VisitInOrder(const SymbolTrieNode* node, Visit&& visit);
    std::vector<trie_data*> FindByPrefix(std::u16string_view prefix) const;
    std::vector<trie_data*> GetAll() const;
    // Destroys every node below the root and every payload.
    void Clear();

    const SymbolTrieNode& root() const { return *m_root; }
    // Number of stored payloads.
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

private:
    std::unique_ptr<SymbolTrieNode> m_root;
    std::size_t m_size = 0;
};

template <typename Visit> void SymbolTrie::VisitInOrder(const SymbolTrieNode* node, Visit&& visit) {
    if (!node)
        return;
    // Each frame: a node and the index of its next child to visit.
    std::vector<std::pair<const SymbolTrieNode*, std::size_t>> stack;
    stack.emplace_back(node, 0);
    while (!stack.empty()) {
        auto& [current, next] = stack.back();
        if (next < current->children().size()) {
            const SymbolTrieNode* child = current->children()[next++].second.get();
            stack.emplace_back(child, 0);
            continue;
        }
        if (current->hasPayload())
            visit(current->payload());
        stack.pop_back();
    }
}

// The trie key of a UTF-8 name; a malformed sequence becomes U+FFFD.
std::u16string SymbolKey(std::string_view utf8);
