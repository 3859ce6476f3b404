#pragma once

// A copy of what the screen shows now.

#include <wx/image.h>

// The screen's top-left width x height pixels, read from the X server (the screen device context
// of wx's GTK 3 port can hand back an earlier state of the screen). Falls back to the screen
// device context when there is no X display.
wxImage GrabScreen(int width, int height);
