#pragma once

#include <wx/bitmap.h>

// The 16 x 16 icon of a palette item by its icon resource id (a plain square for an unknown id).
wxBitmap PaletteIcon(int iconId);
