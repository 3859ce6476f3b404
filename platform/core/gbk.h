#pragma once

// GBK (code page 936) <-> UTF-8. Files keep the bytes Windows gives them (GBK); the program works
// in UTF-8 inside.

#include <string>
#include <string_view>

// Characters that have no form in the target become "?", as Windows does; never a silent stop.
std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);

// False when some character of the text has no GBK form (out is then unspecified).
bool Utf8ToGbkStrict(std::string_view utf8, std::string* out);

// Lossless pair for editor documents: a byte that is not valid GBK becomes the private-use code
// point U+F700 + byte, which the reverse turns back into the byte, so an untouched file saves
// byte for byte.
std::string GbkToUtf8Lossless(std::string_view gbk);
std::string Utf8ToGbkLossless(std::string_view utf8);

// True when the text is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// The text with every malformed UTF-8 sequence replaced by U+FFFD (one per bad byte); well-formed
// text comes back unchanged.
std::string RepairUtf8(std::string_view text);
