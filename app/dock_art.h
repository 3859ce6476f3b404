#pragma once

// Docking art whose caption backgrounds are drawn once per size, state and colours and then
// copied: the stock art paints every gradient line by line through a graphics context, which
// made each relayout of the frame cost a visible pause.

#include <map>
#include <tuple>

// The manager's header first: it declares the pane info the art's header uses.
#include <wx/aui/framemanager.h>

#include <wx/aui/dockart.h>
#include <wx/bitmap.h>

class CDockArt : public wxAuiDefaultDockArt {
public:
    wxAuiDockArt* Clone() override;
    void SetColour(int id, const wxColour& colour) override;
    void SetMetric(int id, int value) override;
    void DrawCaption(wxDC& dc, wxWindow* window, const wxString& text, const wxRect& rect,
                     wxAuiPaneInfo& pane) override;

    // The caption background for a size and state, made on first use.
    const wxBitmap& CaptionBackground(const wxSize& size, bool active);
    size_t CachedCaptions() const { return m_captions.size(); }

private:
    void PaintCaptionBackground(wxDC& dc, const wxRect& rect, bool active);
    void DrawCaptionText(wxDC& dc, const wxString& text, const wxRect& rect,
                         const wxAuiPaneInfo& pane);

    std::map<std::tuple<int, int, bool>, wxBitmap> m_captions; // (width, height, active)
};
