#pragma once

#include <wx/bitmap.h>

// The 16x16 image of a toolbar command (toolbar 128), by its Windows command id.
wxBitmap ToolbarBitmap(int windowsId);
