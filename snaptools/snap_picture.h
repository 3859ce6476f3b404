#pragma once

// Pictures of the screen tools: 32-bit blue-green-red pixels (BgrImage) made from image files
// and wx images, and back again for drawing.

#include <cstdint>
#include <string>

#include <wx/image.h>

#include "snaptools/core/bgr_pixels.h"

// The colour of a pick outside the picture.
constexpr uint32_t kInvalidColor = 0xFFFFFFFF;

// Decodes an image file (PNG, BMP and the other formats wx reads) into 32-bit pixels. False,
// quietly, when the file does not decode.
bool LoadPictureFile(const std::string& path, BgrImage* out);

bool WxImageToPixels(const wxImage& image, BgrImage* out);
wxImage PixelsToWxImage(const BgrImage& pixels);

// The pixel's colour as 0x00BBGGRR, kInvalidColor outside the picture.
uint32_t PictureColorAt(const BgrImage& pixels, int x, int y);
