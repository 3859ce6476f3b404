#include "editor/core/code_text.h"

#include <vector>

namespace {

// Levels the comment's closer must not have: that of every closer in the text ("]", as many "=",
// "]"), and that of a "]" and "=" run ending the text, which the closer's own "]" would finish.
std::vector<bool> ClosingLevelsIn(std::string_view text) {
    std::vector<bool> used;
    for (size_t at = text.find(']'); at != std::string_view::npos; at = text.find(']', at + 1)) {
        size_t end = at + 1;
        while (end < text.size() && text[end] == '=')
            ++end;
        if (end == text.size() || text[end] == ']') {
            size_t level = end - at - 1;
            if (used.size() <= level)
                used.resize(level + 1, false);
            used[level] = true;
        }
    }
    return used;
}

} // namespace

std::string CommentLuaText(std::string_view text) {
    const std::vector<bool> used = ClosingLevelsIn(text);
    size_t level = 3;
    while (level < used.size() && used[level])
        ++level;
    const std::string equals(level, '=');
    std::string out = "--[" + equals + "[";
    out.append(text);
    out += "]" + equals + "]";
    return out;
}

namespace {

// The long-bracket opener "[", "="*, "[" at `pos`; the number of "=" in *level. False when the
// text there is not one.
bool LongBracketAt(std::string_view text, size_t pos, size_t* level) {
    if (pos >= text.size() || text[pos] != '[')
        return false;
    size_t i = pos + 1;
    while (i < text.size() && text[i] == '=')
        ++i;
    if (i >= text.size() || text[i] != '[')
        return false;
    *level = i - pos - 1;
    return true;
}

} // namespace

bool UncommentLuaText(std::string_view text, std::string* out) {
    size_t p = text.find("--");
    if (p == std::string_view::npos)
        return false;
    std::string opener = "--";
    std::string closer;
    size_t level = 0;
    if (LongBracketAt(text, p + 2, &level)) {
        opener = "--[" + std::string(level, '=') + "[";
        closer = "]" + std::string(level, '=') + "]";
    }
    if (p + opener.size() >= text.size())
        return false;
    std::string_view prefix = text.substr(0, p);
    std::string_view rest = text.substr(p + opener.size());
    std::string_view suffix;
    if (!closer.empty()) {
        size_t q = rest.rfind(closer);
        if (q == std::string_view::npos)
            return false;
        suffix = rest.substr(q + closer.size());
        rest = rest.substr(0, q);
    }
    std::string result;
    result.reserve(prefix.size() + rest.size() + suffix.size());
    result.append(prefix).append(rest).append(suffix);
    *out = std::move(result);
    return true;
}

std::string IndentFollowingLines(std::string_view text, int columns) {
    if (columns < 1)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out.push_back(c);
        if (c == '\n')
            out.append(static_cast<size_t>(columns), ' ');
    }
    return out;
}

std::string ConvertLineEnds(std::string_view text, std::string_view eol) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out.append(eol);
        } else if (c == '\n') {
            out.append(eol);
        } else {
            out.push_back(c);
        }
    }
    return out;
}
