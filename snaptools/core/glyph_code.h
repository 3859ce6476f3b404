#pragma once

// Glyphs: cutting the white pixels of a binarised picture into glyphs, coding each glyph as text
// and turning a code back into a dot matrix.
//
// A glyph code is the hex text of the glyph's dot matrix, "$1$0.0.", the number of set dots, "$"
// and the width in dots, e.g. "33$1$0.0.4$3". The matrix is the glyph's bounding box read row by
// row, left to right, as one bit stream; bit k is bit (k mod 8) of byte (k div 8), and every byte
// (a last incomplete one padded with 0 bits) is written as "%02x". The height is not stored: it
// follows from the position of the last set dot.

#include <cstdint>
#include <string>
#include <vector>

#include "snaptools/core/bgr_pixels.h"

using GlyphCode = std::string;

// Inclusive bounds in mask coordinates; empty while right < left or bottom < top.
struct GlyphBox {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;

    bool IsEmpty() const { return right < left || bottom < top; }
};

// A glyph mask: one byte per pixel, row by row, nonzero for a set dot.
struct GlyphMatrix {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> dots;
};

// The code of the dots inside box of a mask whose rows are rowLength bytes apart; "" for an
// empty box. The caller keeps box inside the mask.
GlyphCode EncodeGlyph(const GlyphBox& box, const uint8_t* mask, int rowLength);

// Gaps of the single-glyph command: every white pixel of the picture joins one glyph.
constexpr int kSingleGlyphGap = 10000;

// Cuts the glyph pixels (value 1; background 0) of a width x height mask into glyphs and appends
// the code of each glyph not already found in this call to codes. Two glyph pixels join when a
// path links them that crosses at most colGap background pixels in a row horizontally and rowGap
// vertically (the fill visits each background pixel once, right, left, down, up, so the order
// settles borderline cases). When both gaps are negative both become kSingleGlyphGap; otherwise
// a gap below 1 counts as 1. The mask is used up (visited pixels become 2). Returns the size of
// codes, or -1 when the mask does not fit the size.
int ExtractGlyphsFromMask(std::vector<uint8_t>& mask, int width, int height, int rowGap, int colGap,
                          std::vector<GlyphCode>* codes);

// The same over a picture as shown: a pixel whose first three bytes are all 255 is a glyph pixel.
// Only what the binarising control shows counts, so its caller passes a view cut to the visible
// part (a smaller width and height with the same stride). -1 for an invalid view or when memory
// is short.
int ExtractGlyphs(const BgrView& shown, int rowGap, int colGap, std::vector<GlyphCode>* codes);

// Widest glyph and most dots a code may decode to; larger codes do not decode.
constexpr int kMaxGlyphWidth = 1 << 16;
constexpr int kMaxGlyphDots = 1 << 23;

// The dot matrix of a dictionary line (a code with or without its text). Hex digits 0-9 and
// a-f give their value; any other character, upper-case letters included, counts as 0. The
// height ends at the row that holds the dot where the set-dot count is reached; dots the hex text
// does not cover are 0. False when the line is invalid, the width is 0 or too large, or the
// count is not positive or never reached.
bool DecodeGlyph(const std::string& line, GlyphMatrix* out);

// Each dot drawn as a 5 x 5 square: a 32-bit picture of 5 x width by 5 x height pixels, black
// except for white squares (all four bytes 255) at the set dots. False for an empty or too large
// matrix.
constexpr int kGlyphDotPixels = 5;
bool GlyphToPixels(const GlyphMatrix& glyph, BgrImage* out);

// DecodeGlyph then GlyphToPixels.
bool DictLineToPixels(const std::string& line, BgrImage* out);
