#pragma once

// The stand-in's screen: a PNG picture read into 32-bit pixels (bytes blue, green, red, alpha),
// and pictures written back as PNG. Samples of 16 bits keep their high byte, as the screen tools
// read the same file, so a colour picked there is the colour the device functions see.

#include <string>
#include <string_view>

#include "snaptools/core/bgr_pixels.h"

// The name of the screen's copy in a run folder, written by the agent before each run.
constexpr const char* kRunScreenFile = ".quobin-screen.png";

// Reads a PNG from its bytes. Pictures beyond the screen tools' size limits are refused before
// their pixels are read. False with a reason (in Chinese) otherwise.
bool DecodePng(std::string_view bytes, BgrImage* out, std::string* error);

// Writes the view (3 or 4 bytes per pixel, alpha ignored) as an opaque 8-bit PNG.
bool EncodePng(const BgrView& view, std::string* out);
