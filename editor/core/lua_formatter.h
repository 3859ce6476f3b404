#pragma once

// Re-indents a Lua script by its block keywords and collects the names of the functions whose
// definition starts a line. A line-oriented heuristic, not a parser: it knows quoted strings,
// comments and long-bracket comments and nothing else of the grammar. Every line is stripped of
// its surrounding white space and given one tab per open block; lines are never split or joined,
// and nothing but white space changes. White space that belongs to a literal stays: a line that
// starts inside a long string, a long comment or a quoted string continued by an escaped line
// end keeps its leading white space and takes no indentation, and one that ends inside such a
// literal keeps its trailing white space. Lines break as Lua's lexer breaks them (a line feed
// and carriage return next to each other are one break), so literals keep their values.

#include <string>
#include <string_view>
#include <vector>

#include "editor/core/format_util.h"

enum class LuaKeywordRole { kNone, kOpener, kMiddle, kCloser };

// State of one run; take a fresh one for each FormatLuaSource call.
struct LuaFormatter {
    // Names of the functions declared at the start of a line, in order, duplicates kept.
    std::vector<std::string> functionNames;
    // Closing brackets of long comments still open ("]]", "]=]", ...); at most one entry.
    std::vector<std::string> pendingClosers;
    // Number of open blocks, never below 0.
    int level = 0;
};

// The formatted text: one line feed after every line, carriage returns gone, empty for empty
// text. Afterwards formatter.functionNames holds every collected name.
std::string FormatLuaSource(LuaFormatter& formatter, std::string_view text);

// Scans one trimmed line, updates the level and the pending closers, and returns the line with
// its indentation in front.
std::string FormatLuaLine(LuaFormatter& formatter, std::string_view line);

// "function", "while", "repeat", "for", "if" open; "else", "elseif" are middles; "end", "until"
// close. Case-sensitive; every other word is kNone.
LuaKeywordRole ClassifyLuaKeyword(std::string_view word);

// Appends the declared name when the line starts with "function" and white space:
// "function a.b.c(x)" gives "a.b.c", "function obj:m()" gives "obj".
void CollectFunctionName(LuaFormatter& formatter, std::string_view line);
