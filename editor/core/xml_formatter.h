#pragma once

// Re-indents an XML layout by tag depth, and wraps a selection in an XML comment or takes one
// off. The formatter only re-indents existing lines: each line loses its surrounding white space
// and gets one tab per open element in front; lines are never split or joined, and nothing but
// white space changes. Only the white space between elements is layout: an attribute value,
// text that holds more than white space, a CDATA section (with the text around it) and the
// content of an element with xml:space="preserve" are data. A line that starts inside data keeps
// its bytes in front and takes no indentation, and one that ends inside data keeps its trailing
// white space, so a layout's data comes out as it went in.

#include <string>
#include <string_view>
#include <vector>

#include "editor/core/format_util.h"

// State of one run; take a fresh one for each FormatXmlSource call.
struct XmlFormatter {
    // "-->" while a comment runs on past the end of a line; at most one entry.
    std::vector<std::string> pendingClosers;
    // Number of open elements, never below 0.
    int level = 0;
    // Inside a tag's markup (between "<" and ">"), which may span lines; quotes count only there.
    bool inTag = false;
    // The quote of an attribute value still open at the end of the last line, else 0.
    char openQuote = 0;
};

// True when tinyxml2 parses the whole text without error.
bool IsWellFormedXml(std::string_view text);

// The formatted text: one line feed after every line, carriage returns gone, empty for empty
// text. The caller checks IsWellFormedXml first; any text formats without harm regardless.
std::string FormatXmlSource(XmlFormatter& formatter, std::string_view text);

// Scans one trimmed line, updates the level, and returns the line with its indentation in front.
std::string FormatXmlLine(XmlFormatter& formatter, std::string_view line);

// "<!--" + text + "-->"; empty for empty text.
std::string WrapXmlComment(std::string_view text);

// Removes the first "<!--" and the last "-->" (after it), keeping what stands around them:
// "a<!--x-->b" gives "axb". Without either the text comes back unchanged.
std::string UnwrapXmlComment(std::string_view text);
