#pragma once

// One line of a text-recognition dictionary: "text$code" for a glyph with a text, the code
// alone for one without, where the code is "hex$p1$p2$width" (see glyph_code.h), e.g.
// "A$33$1$0.0.4$3".

#include <string>
#include <vector>

#include "snaptools/core/glyph_code.h"

using DictLine = std::string;

// Splits at every delimiter and keeps empty pieces: "" gives one empty piece, "a$$b" three.
std::vector<std::string> SplitStdString(const std::string& text, char delimiter);

// The pieces of a valid line. width and setDots are the decimal values of the width field and of
// the last "."-piece of p2, read like atoi (leading blanks, a sign, digits; no number is 0),
// saturated to the range of int.
struct DictLineFields {
    std::string text;
    std::string hex;
    std::string p1;
    std::string p2;
    std::string widthText;
    long long width = 0;
    long long setDots = 0;
};

// A line is valid when it has 4 or 5 "$"-pieces (with 5 the first is the text), the code's pieces
// hold only printable ASCII (no blanks), the width is not negative, hex is neither empty nor of
// odd length, and p2 has exactly three "."-pieces. The other values are not examined here.
bool ParseDictLineFields(const std::string& line, DictLineFields* out);

// The same, giving the code as written in the line ("hex$p1$p2$width") and the text ("" when the
// line has none).
bool ParseDictLine(const std::string& line, GlyphCode* code, std::string* text);

// text + "$" + code, or the code alone when the text is empty.
DictLine MakeDictLine(const GlyphCode& code, const std::string& text);
