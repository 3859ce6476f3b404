#pragma once

// The dictionary editor's list of lines: a sorted list box whose rows are drawn on demand, so
// that a dictionary of thousands of glyphs is listed in one pass (sorted once, n log n) and only
// the rows in sight are ever measured or drawn. It sends the list box's events (wxEVT_LISTBOX,
// wxEVT_LISTBOX_DCLICK) and offers the part of a list box's interface the editor uses.

#include <string>
#include <vector>

#include <wx/vlbox.h>

class CDictListBox : public wxVListBox {
public:
    CDictListBox(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size);

    // Replaces the rows, sorted as the list box sorts: by character, ASCII letters without regard
    // to case, rows that compare equal in the order given. No row is selected afterwards.
    void SetLines(std::vector<std::string> lines);
    void Clear();

    unsigned GetCount() const { return static_cast<unsigned>(m_lines.size()); }
    bool IsEmpty() const { return m_lines.empty(); }
    const std::vector<std::string>& Lines() const { return m_lines; }
    wxString GetString(unsigned n) const;
    // Replaces the row's text where it stands (it is not sorted again).
    void SetString(unsigned n, const wxString& text);
    // Removes the row; the selection stays on the row it was on, or goes with it.
    void Delete(unsigned n);
    // The first row with this text (with or without regard to case), or wxNOT_FOUND.
    int FindString(const wxString& text, bool caseSensitive = false) const;

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;

private:
    std::vector<std::string> m_lines; // UTF-8
    int m_rowHeight = 0;
};

// Whether a sorts before b: UTF-8 compared by code point, ASCII letters folded to lower case.
bool DictLineLessNoCase(const std::string& a, const std::string& b);
