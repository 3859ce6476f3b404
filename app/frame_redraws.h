#pragma once

// What keeps the main frame's own redraws off the hot path.
//
// CFrameRedraws stands in front of the docking manager on the frame. The manager answers every
// size event with a full relayout and a repaint of the whole frame, and the panes it resizes
// repaint themselves at once. So size events that leave the client area as it was (a document
// tab opening sends one) or at a size too small to show anything (a frame passes through such
// sizes while it is mapped) are dropped, and the others are laid out with the frame frozen, so
// that it paints once. Paint events whose exposed area lies wholly under the panes are dropped
// too: GTK asks the frame to paint below every pane that redraws, and the manager then draws
// every caption and border, hidden or not.
//
// CQuietStatusBar shows a changed text with the next paint instead of repainting the frame at
// once: the stock bar's immediate repaint also drew every pane waiting for its paint, such as the
// output pane during a flood of device lines, each time a menu item was highlighted.

#include <functional>
#include <vector>

#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/statusbr.h>

class wxAuiNotebook;
class wxWindow;

// A page change of the notebook paints its tab strips with the page, in one paint: the notebook
// repaints its strip at once when it changes the page and again with the page it shows next.
void PaintPageChangesOnce(wxAuiNotebook* notebook);

class CFrameRedraws : public wxEvtHandler {
public:
    // Pushes itself onto the window's handlers; RemoveFrom takes it off again.
    explicit CFrameRedraws(wxWindow* window);
    void RemoveFrom(wxWindow* window);
    // The manager has laid the frame out at its present size.
    void LaidOut();
    // Work that need not delay the window's first paint: it runs once that paint is done (at
    // once when it is), in the order given.
    void AfterFirstPaint(std::function<void()> work);

private:
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);

    wxWindow* m_window;
    wxSize m_laidOut = wxDefaultSize;
    bool m_painted = false;
    std::vector<std::function<void()>> m_afterFirstPaint;
};

class CQuietStatusBar : public wxStatusBar {
public:
    CQuietStatusBar(wxWindow* parent, wxWindowID id, long style, const wxString& name)
        : wxStatusBar(parent, id, style, name) {}

protected:
    void DoUpdateStatusText(int field) override;
};
