#include "snaptools/pick_zoom_page.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "snaptools/snap_picture.h"

namespace {

wxString U8(const char* text) {
    return wxString::FromUTF8(text);
}

// The lens area: shows the lens surface, black until the first drawing.
class ZoomLensWindow : public wxWindow {
public:
    ZoomLensWindow(wxWindow* parent, const wxSize& size, const CZoomLens* lens)
        : wxWindow(parent, IDC_ZOOM_LENS, wxDefaultPosition, size, wxBORDER_NONE), m_lens(lens) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            if (m_lens->Surface().IsOk())
                dc.DrawBitmap(m_lens->Surface(), 0, 0, false);
        });
    }

private:
    const CZoomLens* m_lens;
};

} // namespace

bool CZoomLens::Setup(wxWindow* target) {
    if (!target)
        return false;
    m_target = target;
    wxSize size = target->GetClientSize();
    size.x = (size.x + kCells - 1) / kCells * kCells;
    size.y = (size.y + kCells - 1) / kCells * kCells;
    target->SetClientSize(size);
    target->SetMinSize(target->GetSize());
    m_cells = wxImage(size.x, size.y, true);
    m_surface = wxBitmap(m_cells);
    m_ready = m_cells.IsOk() && m_surface.IsOk();
    return true;
}

wxSize CZoomLens::CellSize() const {
    return wxSize(m_surface.GetWidth() / kCells, m_surface.GetHeight() / kCells);
}

bool CZoomLens::Draw(int px, int py, const BgrImage& picture, uint32_t* centre, bool* inside) {
    *inside = false;
    if (!m_ready || !m_target || !m_target->IsShownOnScreen())
        return false;
    const wxSize cell = CellSize();
    const int width = m_cells.GetWidth();
    const int height = m_cells.GetHeight();
    unsigned char* rgb = m_cells.GetData();
    std::fill(rgb, rgb + static_cast<size_t>(width) * height * 3, 0);
    auto fill = [&](int left, int top, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
        for (int y = top; y < top + h && y < height; ++y) {
            unsigned char* p = rgb + (static_cast<size_t>(y) * width + left) * 3;
            for (int x = left; x < left + w && x < width; ++x, p += 3) {
                p[0] = r;
                p[1] = g;
                p[2] = b;
            }
        }
    };
    for (int j = 0; j < kCells; ++j) {
        const int y = py - kRadius + j;
        for (int k = 0; k < kCells; ++k) {
            const int x = px - kRadius + k;
            if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
                continue; // outside the picture the cell stays black
            const uint32_t colour = PictureColorAt(picture, x, y);
            if (x == px && y == py) {
                *centre = colour;
                *inside = true;
            }
            fill(k * cell.x, j * cell.y, cell.x, cell.y, colour & 0xFF, (colour >> 8) & 0xFF,
                 (colour >> 16) & 0xFF);
        }
    }
    // The red frame around the centre cell.
    for (int line : {kRadius, kRadius + 1}) {
        fill(0, line * cell.y, width, 1, 255, 0, 0);
        fill(line * cell.x, 0, 1, height, 255, 0, 0);
    }
    m_surface = wxBitmap(m_cells);
    m_target->Refresh(false);
    m_target->Update();
    return true;
}

CPickZoomPage::CPickZoomPage(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
    m_lensWindow = new ZoomLensWindow(this, ConvertDialogToPixels(wxSize(102, 92)), &m_lens);
    auto* readouts = new wxFlexGridSizer(2, 6, 8);
    auto add = [this, readouts](const char* label, int id, const char* text) {
        readouts->Add(new wxStaticText(this, wxID_ANY, U8(label)), 0, wxALIGN_CENTER_VERTICAL);
        readouts->Add(new wxStaticText(this, id, U8(text), wxDefaultPosition, wxSize(70, -1)), 0,
                      wxALIGN_CENTER_VERTICAL);
    };
    add("坐标", IDC_ZOOM_POS, "100,526");
    add("BGR", IDC_ZOOM_BGR, "000000");
    add("R", IDC_ZOOM_RED, "255");
    add("G", IDC_ZOOM_GREEN, "255");
    add("B", IDC_ZOOM_BLUE, "255");
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_lensWindow, 0, wxALL, 8);
    sizer->Add(readouts, 0, wxTOP | wxRIGHT, 8);
    SetSizer(sizer);

    ShowReadout(0, 0, 0);
    m_lens.Setup(m_lensWindow);
}

wxString CPickZoomPage::Readout(int id) const {
    auto* control = FindWindow(id);
    return control ? control->GetLabel() : wxString();
}

void CPickZoomPage::ShowReadout(int x, int y, uint32_t colour) {
    auto set = [this](int id, const wxString& text) {
        if (auto* control = FindWindow(id))
            control->SetLabel(text);
    };
    set(IDC_ZOOM_POS, wxString::Format("%d,%d", x, y));
    set(IDC_ZOOM_BGR, wxString::Format("%06X", colour));
    set(IDC_ZOOM_RED, wxString::Format("%d", colour & 0xFF));
    set(IDC_ZOOM_GREEN, wxString::Format("%d", (colour >> 8) & 0xFF));
    set(IDC_ZOOM_BLUE, wxString::Format("%d", (colour >> 16) & 0xFF));
}

void CPickZoomPage::ShowPointer(const BgrImage& picture, int x, int y) {
    uint32_t centre = 0;
    bool inside = false;
    if (!m_lens.Draw(x, y, picture, &centre, &inside))
        return;
    if (inside) {
        ShowReadout(x, y, centre);
    } else {
        // Beyond the picture there is no colour to read: the position shows, the colour
        // readouts are emptied rather than left showing another pixel's values.
        ShowReadout(x, y, 0);
        for (int id : {IDC_ZOOM_BGR, IDC_ZOOM_RED, IDC_ZOOM_GREEN, IDC_ZOOM_BLUE})
            FindWindow(id)->SetLabel(wxEmptyString);
    }
}
