#pragma once

// The library's functions as the function-reference pane lists them: grouped by category, and
// matched against the pane's search text. Texts are UTF-8; names and categories are ordered by
// their GBK bytes, the order the program has always listed them in after a filter.

#include <cstddef>
#include <string>
#include <vector>

struct Symbol;

// A copy of what the pane needs of one function symbol, so that a search worker never reads
// the library or the pane's own records.
struct ReferenceFunction {
    std::string category;
    std::string name;
    std::string tip;
    std::string demo;
};

// Functions of one category, in name order.
struct ReferenceCategory {
    std::string name;
    std::vector<ReferenceFunction> functions;
};

// True when a is ordered before b comparing their GBK bytes.
bool ReferenceKeyLess(const std::string& a, const std::string& b);

// Typing: an empty text matches every name; otherwise the name must start with the text,
// ASCII letters compared without case.
bool MatchesTypedText(const std::string& name, const std::string& text);
// The search button: the typed rule, or else the tip contains the text exactly.
bool MatchesSearchText(const ReferenceFunction& function, const std::string& text);

class ReferenceCatalog {
public:
    ReferenceCatalog() = default;
    // From the library's function symbols in the order given. A second function of the same
    // category and name is dropped.
    explicit ReferenceCatalog(const std::vector<Symbol*>& symbols);

    // Categories in the order they are first met, each with its functions in the order given:
    // how the tree is filled at first.
    const std::vector<ReferenceCategory>& CreationOrder() const { return m_creation; }
    // Categories and their functions in key order: how a filter walks them.
    const std::vector<ReferenceCategory>& SortedOrder() const { return m_sorted; }

    // One flag per function of SortedOrder(), category after category.
    enum class Rule { kTyped, kSearch };
    std::vector<char> Match(const std::string& text, Rule rule) const;

    std::size_t FunctionCount() const { return m_count; }

private:
    std::vector<ReferenceCategory> m_creation;
    std::vector<ReferenceCategory> m_sorted;
    std::size_t m_count = 0;
};
