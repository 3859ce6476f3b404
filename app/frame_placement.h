#pragma once

// The main window's size, position and maximised state in the profile: restored at start-up
// when the saved rectangle still fits a screen, saved when the window closes.

#include <wx/event.h>
#include <wx/gdicmn.h>

class wxConfigBase;
class wxTopLevelWindow;

class FramePlacement {
public:
    // Follows the frame's moves and resizes to know its normal rectangle while it is maximised.
    explicit FramePlacement(wxTopLevelWindow* frame);

    // Before the frame is shown: the saved placement, or nothing when there is none or it fits
    // no screen (the frame keeps its default).
    void Restore(wxConfigBase* config);
    void Save(wxConfigBase* config) const;

private:
    void Remember();
    void OnFirstShow(wxShowEvent& event);

    wxTopLevelWindow* m_frame;
    wxRect m_normal;
    wxRect m_previous;            // the normal rectangle before the last change
    bool m_restoreNormal = false; // maximised at the start: the normal size comes back later
    bool m_wasMaximized = false;
};
