#pragma once

// The full-screen selection window of the screen tools. Started, it freezes a copy of the screen,
// covers the screen with it, dims everything outside the selection and lets the author pull out,
// move and resize a rectangle, with an information box showing the colour under the pointer, the
// selection's size and a two-times enlargement. A double click ends: in capture mode the chosen
// part of the frozen copy goes to the owner (IClipOwner::OnClipBitmap), in range mode the
// rectangle (IClipOwner::OnClipRange). The right button or Esc cancels.

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/image.h>

class wxMemoryDC;

#include "snaptools/snap_sinks.h"
#include "snaptools/x_rect_tracker.h"

enum ClipMode {
    kClipCapture = 0,
    kClipRange = 1,
};

class CSnapCipWnd : public wxFrame {
public:
    CSnapCipWnd();
    ~CSnapCipWnd() override;

    // Makes the (hidden) window; owner receives the results.
    bool Create(IClipOwner* owner);
    // confine: a rectangle with a positive size keeps the pointer inside it until the end.
    void Start(const TrackRect& confine, int mode);

    // The steps of the mouse, also reachable by tests (screen coordinates).
    void OnPress(wxPoint point);
    void OnMove(wxPoint point, bool leftDown);
    void OnRelease(wxPoint point);
    void OnDoubleClick();
    void OnCancel();

    const TrackRect& Selection() const { return m_tracker.m_rect; }
    const wxImage& Frozen() const { return m_frozen; }
    const wxRect& InfoBox() const { return m_infoBox; }
    // The colour line of the information box as last drawn.
    const wxString& ColourText() const { return m_colourText; }
    int Mode() const { return m_mode; }
    // Composes the picture the window shows (the back buffer).
    void Compose();
    const wxBitmap& BackBuffer() const { return m_back; }

    static constexpr int kInfoBoxSize = 72;
    static constexpr unsigned char kDimAlpha = 0x46;
    static constexpr unsigned char kInfoAlpha = 0x78;

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void BeginTrack(int handle, wxPoint point);
    void StepTrack(wxPoint point, bool buttonUp);
    void EndTrackCapture();
    void Finish();
    void Repaint();
    wxPoint Confined(wxPoint point);
    // The colour of the frozen picture at a point, 0x00BBGGRR: the pixel itself, not the dimmed
    // one the window shows over it.
    uint32_t PictureColor(wxPoint point) const;
    void DrawInfoBox(wxMemoryDC& dc);

    int m_mode = kClipCapture;
    IClipOwner* m_owner = nullptr;
    wxSize m_screen;
    wxImage m_frozen;
    wxString m_colourText;
    wxBitmap m_frozenBitmap;
    wxBitmap m_back;
    bool m_pending = false;
    TrackPoint m_pointer;
    wxPoint m_last;
    TrackRect m_candidate;
    CXRectTracker m_tracker;
    TrackRect m_confine;
    wxRect m_infoBox;
};
