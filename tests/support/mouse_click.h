#pragma once

// A click as a user makes it: the pointer moved to the middle of a window on the screen and the
// left button pressed and let go, through the X test extension.

#include <wx/uiaction.h>
#include <wx/window.h>

namespace testing_support {

inline void ClickOnScreen(wxWindow* window) {
    const wxRect rect = window->GetScreenRect();
    wxUIActionSimulator sim;
    sim.MouseMove(rect.GetPosition() + rect.GetSize() / 2);
    sim.MouseClick();
}

} // namespace testing_support
