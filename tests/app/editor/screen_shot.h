#pragma once

// What the display shows in a rectangle of the screen, as a user sees it.

#include <wx/gdicmn.h>
#include <wx/image.h>

namespace screen_shot {

// The pixels of the rectangle (screen coordinates) read from the X server; the part outside the
// screen stays black. An invalid image when the display cannot be read.
wxImage Grab(const wxRect& rect);

} // namespace screen_shot
