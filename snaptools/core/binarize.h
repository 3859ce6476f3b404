#pragma once

// Binarising by colour: the pixels that match a colour text become white (glyph pixels), all
// others black.
//
// A colour text is a list of items separated by "|"; an item is a colour, or a colour and an
// offset separated by "-", both hexadecimal 0x00BBGGRR values (six digits read blue, green, red),
// for example "0000FF-101010|FFFFFF". A pixel matches an item when each of its channels differs
// from the colour's channel by at most the offset's byte of that channel.

#include <cstdint>
#include <string>
#include <vector>

#include "snaptools/core/bgr_pixels.h"

struct ColorItem {
    uint32_t color = 0;
    uint32_t offset = 0;
};

// Empty items (and items that are empty once their empty "-" pieces are dropped) are skipped, as
// are items of more than two pieces. Digits are read as by HexToInt: characters that are no
// hexadecimal digit are skipped.
std::vector<ColorItem> ParseColorText(const std::string& colorText);

// Turns each pixel of the view into white (first three bytes 255) when it matches one of the
// items, else black (0); a fourth byte is left as it was. False (nothing changed) for an invalid
// view.
bool BinarizePixels(const BgrView& pixels, const std::vector<ColorItem>& items);

// The binarising control's step: out becomes a copy of source, binarised by the colour text; an
// empty colour text leaves the copy as the source is. False for an invalid view or when memory
// is short (out is then empty).
bool Binarize(const BgrView& source, const std::string& colorText, BgrImage* out);
