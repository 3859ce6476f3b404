// Find in files runs over whatever bytes lie in a project's files. Every hit must lie inside its
// line, hold the text (up to ASCII case when case is ignored) and come after the one before it.

#include "editor/core/find_in_files.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The start offset of every line, as the search numbers them.
std::vector<size_t> LineStarts(std::string_view content) {
    std::vector<size_t> starts;
    for (size_t start = 0; start < content.size();) {
        starts.push_back(start);
        size_t feed = content.find('\n', start);
        start = feed == std::string_view::npos ? content.size() : feed + 1;
    }
    return starts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // First byte: flags; second: text length.
    const bool matchCase = data[0] & 1;
    const bool wholeWord = data[0] & 2;
    size_t textLength = data[1] % 8;
    std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    if (textLength > rest.size())
        return 0;
    std::string_view text = rest.substr(0, textLength);
    std::string_view content = rest.substr(textLength);

    std::vector<FindHit> hits = FindTextInGbk(content, text, matchCase, wholeWord);
    if (text.empty() && !hits.empty())
        __builtin_trap();
    std::vector<size_t> starts = LineStarts(content);
    const std::string wanted = matchCase ? std::string(text) : GbkUpperCase(text);
    size_t previousEnd = 0;
    for (const FindHit& hit : hits) {
        if (hit.line < 1 || static_cast<size_t>(hit.line) > starts.size() || hit.column < 1)
            __builtin_trap();
        size_t at = starts[hit.line - 1] + static_cast<size_t>(hit.column) - 1;
        size_t lineEnd =
            static_cast<size_t>(hit.line) < starts.size() ? starts[hit.line] : content.size();
        if (at < previousEnd || at + text.size() > lineEnd)
            __builtin_trap();
        std::string found(content.substr(at, text.size()));
        if ((matchCase ? found : GbkUpperCase(found)) != wanted)
            __builtin_trap();
        previousEnd = at + text.size();
    }
    if (GbkUpperCase(content).size() != content.size())
        __builtin_trap();
    return 0;
}
