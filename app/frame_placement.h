#pragma once

// The main window's size, position and maximised state in the profile: restored at start-up
// when the saved rectangle still fits a screen, saved when the window closes. Without a saved
// placement the window comes up centred on its screen, at most as large as the screen's work
// area. The window manager's frame is kept too, so that the next start shows the window at its
// size at once.

#include <chrono>

#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/timer.h>

class wxConfigBase;
class wxTopLevelWindow;
typedef struct _GtkWidget GtkWidget;
typedef union _GdkEvent GdkEvent;

class FramePlacement {
public:
    // Follows the frame's moves and resizes to know its normal rectangle while it is maximised.
    explicit FramePlacement(wxTopLevelWindow* frame);

    // Before the frame is shown: the saved placement, or a default one that fits the screen.
    void Restore(wxConfigBase* config);
    void Save(wxConfigBase* config) const;

private:
    void Remember();
    void Place(const wxRect& rect);
    void MaximizeWhenPlaced();
    void OnFirstShow(wxShowEvent& event);
    void WatchUntilPlaced();
    static int OnMapped(GtkWidget* widget, GdkEvent* event, void* self);
    bool CoversScreen(const wxRect& rect) const;
    wxRect NormalRect() const;

    wxTopLevelWindow* m_frame;
    wxRect m_normal;    // the last rectangle while neither maximised nor minimised
    wxRect m_lastSized; // the last of those that did not cover the screen's work area
    wxRect m_placed;    // where the frame was put at start-up, until the map
    wxSize m_frameSize; // the window manager's frame at the last save (none: 0)
    bool m_maximizeAtStart = false;
    bool m_mapped = false;
    wxTimer m_watch; // after the map, until the frame is seen in its place
    std::chrono::steady_clock::time_point m_watchEnd;
    bool m_settled = true; // false from the start-up placement until the frame is seen there
};
