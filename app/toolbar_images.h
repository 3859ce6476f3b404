#pragma once

#include <wx/bitmap.h>

// The 16x16 image of a toolbar command, from the toolbar image strip, by its Windows command id.
wxBitmap ToolbarBitmap(int windowsId);
