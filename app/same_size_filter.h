#pragma once

// Stands in front of the docking manager on the main frame and drops size events that leave the
// frame's client area as it was. The manager answers every size event with a full relayout and a
// synchronous repaint of the frame; a document tab opening sends such an event without changing
// anything it lays out.

#include <wx/event.h>
#include <wx/gdicmn.h>

class wxWindow;

class CSameSizeFilter : public wxEvtHandler {
public:
    // Pushes itself onto the window's handlers; RemoveFrom takes it off again.
    explicit CSameSizeFilter(wxWindow* window);
    void RemoveFrom(wxWindow* window);

private:
    void OnSize(wxSizeEvent& event);

    wxWindow* m_window;
    wxSize m_laidOut = wxDefaultSize;
};
