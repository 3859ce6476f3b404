#pragma once

// The word the completion popup and the hover tip work on: a run of bytes between separators
// around a position of a line. Bytes from 0x80 up belong to words, so a UTF-8 character is never
// split.

#include <string>
#include <string_view>

// One of "=,*+-/\()", CR, tab, LF, FF, space, VT, ":~[]%$?", the quotes, "{};".
bool IsCompletionSeparator(unsigned char byte);

// The word around `offset` of `line` (offset 0 is the line's start; the caret sits before byte
// `offset`): the bytes before the caret back to the nearest separator, followed by the bytes
// after it up to the nearest separator or the line's end. False when the offset is 0 or out of
// the line, or when the word is empty; otherwise the word and the offset of its first byte.
bool FindWordInLine(std::string_view line, int offset, std::string* word, int* start);
