#include "editor/core/completion_list.h"

#include <algorithm>

#include "luamodel/symbol_library.h"
#include "luamodel/symbol_trie.h"

namespace {

void AppendPluginSymbols(const SymbolTrie* plugins, std::string_view prefix,
                         std::vector<Symbol*>& list) {
    if (!plugins)
        return;
    for (trie_data* data : plugins->FindByPrefix(SymbolKey(prefix)))
        if (auto* symbol = dynamic_cast<Symbol*>(data))
            list.push_back(symbol);
}

} // namespace

std::vector<Symbol*> FindCompletionSymbols(const SymbolLibrary& library, bool lua,
                                           std::string_view word, const SymbolTrie* plugins) {
    std::vector<Symbol*> list;
    if (lua) {
        library.FindFunctionsByPrefix(word, list);
        AppendPluginSymbols(plugins, word, list);
    } else {
        library.FindUiElementsByPrefix(word, list);
    }
    return list;
}

std::vector<Symbol*> OrderForPopup(const std::vector<Symbol*>& results) {
    return std::vector<Symbol*>(results.rbegin(), results.rend());
}

const Symbol* FindHoverSymbol(const SymbolLibrary& library, std::string_view word,
                              const SymbolTrie* plugins) {
    for (const Symbol* symbol : FindCompletionSymbols(library, true, word, plugins))
        if (symbol->name == word)
            return symbol;
    return nullptr;
}

int StepSelection(int current, int count, bool down) {
    if (count <= 0)
        return current;
    if (down)
        return current < count - 1 ? std::max(current + 1, 0) : current;
    return current > 0 ? current - 1 : current;
}

CompletionInsertion PrepareCompletionInsertion(std::string_view data, int indent) {
    CompletionInsertion result;
    if (indent > 0) {
        const std::string spaces(static_cast<size_t>(indent), ' ');
        for (char c : data) {
            result.text += c;
            if (c == '\n')
                result.text += spaces;
        }
    } else {
        result.text.assign(data);
    }
    const std::string& text = result.text;
    if (text.compare(0, 7, "repeat\n") == 0) {
        result.caret = static_cast<int>(text.size());
    } else {
        size_t space = text.find(' ');
        result.caret = static_cast<int>(space == std::string::npos ? text.size() : space + 1);
    }
    return result;
}

int PopupWidth(int widestText, const PopupMetrics& metrics) {
    int width = widestText + 2 * metrics.borderX + 2 * metrics.frameX + 2 * metrics.vscrollX + 20;
    return std::max(width, kPopupMinWidth);
}

int PopupHeight(const std::vector<int>& itemHeights, const PopupMetrics& metrics) {
    if (itemHeights.empty())
        return 0;
    int sum = 0;
    for (int height : itemHeights)
        sum += height;
    return std::min(sum, kPopupMaxRows * itemHeights.front()) + 2 * metrics.borderY;
}
