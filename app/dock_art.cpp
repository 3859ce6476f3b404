#include "app/dock_art.h"

#include <algorithm>

#include <wx/aui/framemanager.h>
#include <wx/control.h>
#include <wx/dcmemory.h>

namespace {

// Caption buttons a pane shows, each taking one button width at the caption's right end.
int ButtonCount(const wxAuiPaneInfo& pane) {
    int count = 0;
    for (bool shown : {pane.HasCloseButton(), pane.HasPinButton(), pane.HasMaximizeButton()})
        count += shown ? 1 : 0;
    return count;
}

wxColour Mix(const wxColour& from, const wxColour& to, int step, int steps) {
    auto channel = [&](unsigned char a, unsigned char b) {
        return static_cast<unsigned char>(a + (static_cast<int>(b) - a) * step / steps);
    };
    return wxColour(channel(from.Red(), to.Red()), channel(from.Green(), to.Green()),
                    channel(from.Blue(), to.Blue()));
}

} // namespace

wxAuiDockArt* CDockArt::Clone() {
    auto* art = new CDockArt;
    *static_cast<wxAuiDefaultDockArt*>(art) = *this;
    return art;
}

void CDockArt::SetColour(int id, const wxColour& colour) {
    wxAuiDefaultDockArt::SetColour(id, colour);
    m_captions.clear();
}

void CDockArt::SetMetric(int id, int value) {
    wxAuiDefaultDockArt::SetMetric(id, value);
    m_captions.clear();
}

// The gradient in bands of solid colour, one rectangle per band rather than a line per pixel.
void CDockArt::PaintCaptionBackground(wxDC& dc, const wxRect& rect, bool active) {
    const wxColour& from = active ? m_activeCaptionColour : m_inactiveCaptionColour;
    const wxColour& to = active ? m_activeCaptionGradientColour : m_inactiveCaptionGradientColour;
    dc.SetPen(*wxTRANSPARENT_PEN);
    if (m_gradientType == wxAUI_GRADIENT_NONE || from == to) {
        dc.SetBrush(wxBrush(from));
        dc.DrawRectangle(rect);
        return;
    }
    const bool vertical = m_gradientType == wxAUI_GRADIENT_VERTICAL;
    const int length = vertical ? rect.height : rect.width;
    for (int i = 0; i < length; i++) {
        dc.SetBrush(wxBrush(Mix(from, to, i, std::max(1, length - 1))));
        if (vertical)
            dc.DrawRectangle(rect.x, rect.y + i, rect.width, 1);
        else
            dc.DrawRectangle(rect.x + i, rect.y, 1, rect.height);
    }
}

const wxBitmap& CDockArt::CaptionBackground(const wxSize& size, bool active) {
    auto key = std::make_tuple(size.x, size.y, active);
    auto found = m_captions.find(key);
    if (found != m_captions.end())
        return found->second;
    // Every size a pane takes stays cached until the colours change; a sash drag makes many.
    if (m_captions.size() > 64)
        m_captions.clear();
    wxBitmap bitmap(std::max(1, size.x), std::max(1, size.y));
    {
        wxMemoryDC memory(bitmap);
        PaintCaptionBackground(memory, wxRect(wxPoint(0, 0), bitmap.GetSize()), active);
    }
    return m_captions.emplace(key, bitmap).first->second;
}

void CDockArt::DrawCaptionText(wxDC& dc, const wxString& text, const wxRect& rect,
                               const wxAuiPaneInfo& pane) {
    const bool active = (pane.state & wxAuiPaneInfo::optionActive) != 0;
    dc.SetFont(m_captionFont);
    dc.SetTextForeground(active ? m_activeCaptionTextColour : m_inactiveCaptionTextColour);
    int textWidth = 0, textHeight = 0;
    dc.GetTextExtent(wxT("ABCDEFHXfgkj"), &textWidth, &textHeight);
    wxRect clip = rect;
    clip.width -= 3 + ButtonCount(pane) * m_buttonSize;
    if (clip.width <= 0)
        return;
    wxDCClipper clipper(dc, clip);
    wxString shown = wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, clip.width - 5);
    dc.DrawText(shown, rect.x + 3, rect.y + (rect.height - textHeight) / 2);
}

void CDockArt::DrawCaption(wxDC& dc, wxWindow*, const wxString& text, const wxRect& rect,
                           wxAuiPaneInfo& pane) {
    if (rect.IsEmpty())
        return;
    const bool active = (pane.state & wxAuiPaneInfo::optionActive) != 0;
    dc.DrawBitmap(CaptionBackground(rect.GetSize(), active), rect.GetPosition());
    DrawCaptionText(dc, text, rect, pane);
}
