#include "editor/core/reference_catalog.h"

#include <algorithm>
#include <map>

#include "base/gbk.h"
#include "base/text_util.h"
#include "luamodel/symbol.h"

bool ReferenceKeyLess(const std::string& a, const std::string& b) {
    return Utf8ToGbk(a) < Utf8ToGbk(b);
}

bool MatchesTypedText(const std::string& name, const std::string& text) {
    if (text.empty())
        return true;
    return CompareText(name, text, true, static_cast<int>(text.size())) == 0;
}

bool MatchesSearchText(const ReferenceFunction& function, const std::string& text) {
    return MatchesTypedText(function.name, text) || function.tip.find(text) != std::string::npos;
}

namespace {

struct KeyLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return ReferenceKeyLess(a, b);
    }
};

} // namespace

ReferenceCatalog::ReferenceCatalog(const std::vector<Symbol*>& symbols) {
    std::map<std::string, std::map<std::string, ReferenceFunction, KeyLess>, KeyLess> byKey;
    for (const Symbol* symbol : symbols) {
        if (!symbol)
            continue;
        auto& functions = byKey[symbol->category];
        ReferenceFunction function{symbol->category, symbol->name, symbol->tip, symbol->demo};
        if (!functions.emplace(symbol->name, function).second)
            continue;
        auto category =
            std::find_if(m_creation.begin(), m_creation.end(),
                         [&](const ReferenceCategory& c) { return c.name == symbol->category; });
        if (category == m_creation.end())
            category = m_creation.insert(m_creation.end(), ReferenceCategory{symbol->category, {}});
        category->functions.push_back(std::move(function));
        ++m_count;
    }
    for (auto& [category, functions] : byKey) {
        ReferenceCategory sorted{category, {}};
        for (auto& entry : functions)
            sorted.functions.push_back(entry.second);
        m_sorted.push_back(std::move(sorted));
    }
}

std::vector<char> ReferenceCatalog::Match(const std::string& text, Rule rule) const {
    std::vector<char> flags;
    flags.reserve(m_count);
    for (const ReferenceCategory& category : m_sorted)
        for (const ReferenceFunction& function : category.functions)
            flags.push_back(rule == Rule::kTyped ? MatchesTypedText(function.name, text)
                                                 : MatchesSearchText(function, text));
    return flags;
}
