#pragma once

// Small text helpers. Strings are UTF-8 inside the program; "ANSI" text is GBK bytes as stored in
// files.

#include <string>
#include <string_view>
#include <vector>

// GBK <-> UTF-8; a character the target cannot hold becomes "?".
std::string AnsiToUtf8(const std::string& ansi);
std::string Utf8ToAnsi(const std::string& utf8);

// Drop "\n", "\r" and " " bytes at the start / at both ends.
std::string StrTrimLeft(const std::string& text);
std::string StrTrim(const std::string& text);

// An empty prefix or suffix is true; one longer than the text is false.
bool StrStartsWith(const std::string& text, const std::string& prefix);
bool StrEndsWith(const std::string& text, const std::string& suffix);

// Replaces every occurrence of from, the search resuming after each inserted to. An empty from
// does nothing.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to);

// -1 when a is shorter than n bytes; otherwise the byte-wise comparison (<0, 0, >0) of the whole
// texts (n < 1) or of their first n bytes, ASCII letters folded when ignoreCase.
int CompareText(const std::string& a, const std::string& b, bool ignoreCase, int n);

// Appends the non-empty pieces of text between separators to out. A null separator appends the
// whole text (when not empty); only the separator's first byte is skipped after a match.
void SplitString(const std::string& text, const char* separator, std::vector<std::string>* out);

// The hexadecimal digits of text read from the left; every other character is skipped; wraps at
// 32 bits. Null gives 0.
int HexToInt(const char* text);

// String literals for code and data the program writes, double-quoted. Bytes of 0x80 and above
// pass as they are (UTF-8 stays UTF-8).
// JSON, and JavaScript: quote and backslash escaped, control characters as \n, \r, \t or \u00XX,
// U+2028 and U+2029 as \u2028 and \u2029 (they end a line inside a JavaScript literal).
std::string JsonStringLiteral(std::string_view text);
// Lua: quote and backslash escaped, line ends as \n and \r, NUL as \000; the rest as written.
std::string LuaStringLiteral(std::string_view text);
