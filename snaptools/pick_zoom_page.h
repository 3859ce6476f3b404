#pragma once

// The magnifier page "放大镜": the 17 x 17 image pixels around the pointer enlarged in a lens,
// the centre pixel framed in red, with the pointer's image position and the centre colour.

#include <cstdint>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/panel.h>

#include "snaptools/core/bgr_pixels.h"

#include "platform/command_ids.h"

class wxStaticText;

inline const int IDC_ZOOM_LENS = ReserveWxIds(1);
inline const int IDC_ZOOM_POS = ReserveWxIds(1);
inline const int IDC_ZOOM_RED = ReserveWxIds(1);
inline const int IDC_ZOOM_BLUE = ReserveWxIds(1);
inline const int IDC_ZOOM_GREEN = ReserveWxIds(1);
inline const int IDC_ZOOM_BGR = ReserveWxIds(1);

// Draws the enlargement into an off-screen picture that the lens window shows.
class CZoomLens {
public:
    static constexpr int kRadius = 8;
    static constexpr int kCells = 2 * kRadius + 1;

    // Rounds the target's size up to whole cells and makes the surface. False without a target.
    bool Setup(wxWindow* target);
    // Draws the surroundings of image point (x, y). False (nothing drawn) when the lens is not
    // ready or its window is not shown. *centre gets the centre pixel's colour when it lies in
    // the picture (*inside tells).
    bool Draw(int x, int y, const BgrImage& picture, uint32_t* centre, bool* inside);

    const wxBitmap& Surface() const { return m_surface; }
    wxSize CellSize() const;

private:
    wxWindow* m_target = nullptr;
    wxImage m_cells;
    wxBitmap m_surface;
    bool m_ready = false;
};

class CPickZoomPage : public wxPanel {
public:
    explicit CPickZoomPage(wxWindow* parent);

    void ShowReadout(int x, int y, uint32_t colour);
    // The pointer is over image point (x, y) of the picture: the lens and readouts follow it.
    void ShowPointer(const BgrImage& picture, int x, int y);
    const CZoomLens& Lens() const { return m_lens; }
    wxWindow* LensWindow() const { return m_lensWindow; }
    // The text of a readout control.
    wxString Readout(int id) const;

private:
    wxWindow* m_lensWindow = nullptr;
    CZoomLens m_lens;
};
