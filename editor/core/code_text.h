#pragma once

// Text decisions of the code editor, kept apart from the windows: commenting, uncommenting,
// indentation of new lines and of inserted text. Every text is taken with its length; NUL bytes
// are ordinary bytes.

#include <string>
#include <string_view>

// A Lua selection wrapped in a long comment: "--[===[" + text + "]===]", or with more "=" when
// the text holds that closer (or ends in a way the closer would finish), so the comment ends
// where the text does.
std::string CommentLuaText(std::string_view text);

// Removes the comment of a Lua selection: the first "--" of the text and, when a long bracket
// ("[", any number of "=", "[") follows it directly, the last matching closer and what follows
// that closer stays. False, with out untouched, when the text holds nothing to remove: no "--",
// a "--" that ends the text, or a long bracket without its closer.
bool UncommentLuaText(std::string_view text, std::string* out);

// The text with `columns` spaces after every "\n" (the first line gets none). Columns below 1
// leave the text as it is.
std::string IndentFollowingLines(std::string_view text, int columns);

// The text with every line end ("\r\n", a lone "\n" or a lone "\r") written as `eol`.
std::string ConvertLineEnds(std::string_view text, std::string_view eol);
