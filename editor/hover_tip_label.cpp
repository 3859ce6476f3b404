#include "editor/hover_tip_label.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include "editor/core/completion_tip.h"

CTooltipEx::CTooltipEx() {
    m_bkColour = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
}

bool CTooltipEx::Create(wxWindow* parent, wxWindowID id) {
    if (!wxWindow::Create(parent, id, wxDefaultPosition, wxSize(0, 0), wxBORDER_NONE))
        return false;
    SetBackgroundStyle(wxBG_STYLE_PAINT); // erasing does nothing; painting covers everything
    Bind(wxEVT_PAINT, &CTooltipEx::OnPaint, this);
    return true;
}

void CTooltipEx::SetFontPoint(int tenthsOfPoint, const wxString& face, bool redraw) {
    m_font.reset();
    wxFont font(wxFontInfo(tenthsOfPoint / 10.0).FaceName(face));
    if (font.IsOk())
        m_font = std::make_unique<wxFont>(font);
    Relayout();
    if (redraw)
        Refresh();
}

void CTooltipEx::SetFontFrom(const wxFont& font) {
    m_font.reset();
    if (font.IsOk())
        m_font = std::make_unique<wxFont>(font);
    Relayout();
}

void CTooltipEx::SetFontIndirect(const wxFont& description, int tenthsOfPoint) {
    m_font.reset();
    if (!description.IsOk())
        return;
    wxFont font(description);
    font.SetFractionalPointSize(tenthsOfPoint / 10.0);
    if (font.IsOk())
        m_font = std::make_unique<wxFont>(font);
    Relayout();
}

void CTooltipEx::SetBkColor(const wxColour& colour) {
    m_bkColour = colour;
    SetBackgroundColour(colour);
    Refresh();
}

wxFont CTooltipEx::DrawFont() const {
    return m_font ? *m_font : GetFont();
}

void CTooltipEx::SetTipText(const std::string& text, int maxWidth) {
    m_text = text;
    m_maxWidth = maxWidth;
    Relayout();
}

void CTooltipEx::Relayout() {
    if (!GetHandle())
        return;
    wxClientDC dc(this);
    dc.SetFont(DrawFont());
    auto measure = [&dc](std::string_view piece) {
        return dc.GetTextExtent(wxString::FromUTF8(piece.data(), piece.size())).x;
    };
    const int inner = m_maxWidth > 0 ? std::max(1, m_maxWidth - 2 * kPadding) : 1 << 30;
    m_lines = m_text.empty() ? std::vector<std::string>{} : LayoutTipText(m_text, inner, measure);
    int width = 0;
    const int lineHeight = dc.GetCharHeight();
    for (const std::string& line : m_lines)
        width = std::max(width, measure(line));
    wxSize size(0, 0);
    if (!m_lines.empty())
        size = wxSize(width + 2 * kPadding,
                      lineHeight * static_cast<int>(m_lines.size()) + 2 * kPadding);
    SetMinSize(size);
    SetSize(size);
    Refresh();
}

void CTooltipEx::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(IsEnabled() ? m_bkColour : m_disabledBkColour));
    dc.Clear();
    dc.SetFont(DrawFont());
    dc.SetTextForeground(m_textColour);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    int y = kPadding;
    const int lineHeight = dc.GetCharHeight();
    for (const std::string& line : m_lines) {
        dc.DrawText(wxString::FromUTF8(line), kPadding, y);
        y += lineHeight;
    }
}
