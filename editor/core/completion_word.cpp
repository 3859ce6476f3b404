#include "editor/core/completion_word.h"

bool IsCompletionSeparator(unsigned char byte) {
    switch (byte) {
    case '=':
    case ',':
    case '*':
    case '+':
    case '-':
    case '/':
    case '\\':
    case '(':
    case ')':
    case '\r':
    case '\t':
    case '\n':
    case '\f':
    case ' ':
    case '\v':
    case ':':
    case '~':
    case '[':
    case ']':
    case '%':
    case '$':
    case '?':
    case '"':
    case '\'':
    case '{':
    case '}':
    case ';':
        return true;
    default:
        return false;
    }
}

bool FindWordInLine(std::string_view line, int offset, std::string* word, int* start) {
    const int i = offset - 1; // the byte just before the caret
    if (line.empty() || i < 0 || static_cast<size_t>(i) >= line.size())
        return false;
    auto separator = [&line](int at) {
        return IsCompletionSeparator(static_cast<unsigned char>(line[static_cast<size_t>(at)]));
    };
    int first = i + 1;
    while (first > 0 && !separator(first - 1))
        --first;
    int last = i + 1;
    const int size = static_cast<int>(line.size());
    while (last < size && !separator(last))
        ++last;
    if (last == first)
        return false;
    word->assign(line.substr(static_cast<size_t>(first), static_cast<size_t>(last - first)));
    *start = first;
    return true;
}
