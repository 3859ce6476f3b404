#pragma once

// Line breaks as Lua's lexer counts them, so that a line number from the compiler or the device
// means the same line everywhere: "\n" and "\r" each end a line, and the two together, in either
// order ("\r\n" or "\n\r"), are one break. The editor control takes "\n\r" for two; positions
// are mapped through these functions where a Lua line number meets it.

#include <cstddef>
#include <string_view>

// The length of the line break at pos: 0 (none), 1 or 2.
inline std::size_t LuaLineBreakAt(std::string_view text, std::size_t pos) {
    if (pos >= text.size() || (text[pos] != '\n' && text[pos] != '\r'))
        return 0;
    if (pos + 1 < text.size() && (text[pos + 1] == '\n' || text[pos + 1] == '\r') &&
        text[pos + 1] != text[pos])
        return 2;
    return 1;
}

// The line (from 1) that holds the byte at pos.
inline int LuaLineOfPosition(std::string_view text, std::size_t pos) {
    int line = 1;
    for (std::size_t i = 0; i < text.size() && i < pos;) {
        const std::size_t brk = LuaLineBreakAt(text, i);
        if (brk == 0) {
            ++i;
            continue;
        }
        // The second byte of a break belongs to the line the break ends.
        if (i + brk > pos)
            break;
        ++line;
        i += brk;
    }
    return line;
}

// Where line `line` (from 1) starts; the text's size when it has fewer lines.
inline std::size_t LuaLineStart(std::string_view text, int line) {
    std::size_t pos = 0;
    for (int at = 1; at < line; ++at) {
        while (pos < text.size() && LuaLineBreakAt(text, pos) == 0)
            ++pos;
        if (pos >= text.size())
            return text.size();
        pos += LuaLineBreakAt(text, pos);
    }
    return pos;
}
