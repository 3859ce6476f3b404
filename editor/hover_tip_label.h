#pragma once

// CTooltipEx: a coloured label with an optional font of its own. The description tip, the hover
// tip and the completion popup's item label draw their text with it. The text is laid out in
// lines no wider than the label's maximum width (0: unlimited).

#include <memory>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/window.h>

class CTooltipEx : public wxWindow {
public:
    CTooltipEx();
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY);

    // Each replaces the label's font by a point font; on failure the label has none (it then
    // draws with its window's font).
    void SetFontPoint(int tenthsOfPoint, const wxString& face, bool redraw);
    void SetFontFrom(const wxFont& font);
    void SetFontIndirect(const wxFont& description, int tenthsOfPoint);
    // Stores the colour and repaints.
    void SetBkColor(const wxColour& colour);
    void SetTextColor(const wxColour& colour) {
        m_textColour = colour;
        Refresh();
    }
    const wxColour& GetBkColor() const { return m_bkColour; }
    const wxColour& GetTextColor() const { return m_textColour; }
    bool HasOwnTipFont() const { return m_font != nullptr; }

    // The text, laid out for the maximum width; the label takes the size its lines need.
    void SetTipText(const std::string& text, int maxWidth);
    const std::string& GetTipText() const { return m_text; }
    const std::vector<std::string>& GetTipLines() const { return m_lines; }

    static constexpr int kPadding = 3;

private:
    void OnPaint(wxPaintEvent& event);
    wxFont DrawFont() const;
    void Relayout();

    wxColour m_disabledBkColour{200, 200, 200};
    wxColour m_bkColour;
    wxColour m_textColour{0, 0, 0};
    std::unique_ptr<wxFont> m_font;
    std::string m_text;
    int m_maxWidth = 0;
    std::vector<std::string> m_lines;
};
