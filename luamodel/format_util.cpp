#include "luamodel/format_util.h"

#include <algorithm>

std::string_view TrimLeftSpaceView(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsFormatSpace(static_cast<unsigned char>(text[i])))
        ++i;
    return text.substr(i);
}

std::string_view TrimRightSpaceView(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && IsFormatSpace(static_cast<unsigned char>(text[n - 1])))
        --n;
    return text.substr(0, n);
}

std::string TrimLeftSpace(std::string_view text) {
    return std::string(TrimLeftSpaceView(text));
}

std::string TrimRightSpace(std::string_view text) {
    return std::string(TrimRightSpaceView(text));
}

std::string MakeIndent(int n) {
    return n > 0 ? std::string(static_cast<std::size_t>(n), '\t') : "";
}

void AppendIndent(std::string& out, int n) {
    if (n > 0)
        out.append(static_cast<std::size_t>(std::min(n, kMaxFormatIndent)), '\t');
}
