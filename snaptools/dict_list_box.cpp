#include "snaptools/dict_list_box.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/settings.h>

namespace {

// A row is drawn from at most this many bytes: more never fits the list's width, and a glyph's
// code may run to thousands of characters.
constexpr size_t kMaxDrawnBytes = 1024;
constexpr int kRowPadding = 6;
constexpr int kTextIndent = 4;

// The code point at text[*at], moving *at past it; a byte that starts no valid sequence counts
// as itself.
char32_t NextCodePoint(const std::string& text, size_t* at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(*at);
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 1;
    if (*at + length > text.size())
        length = 1;
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((byte(*at + i) & 0xC0) != 0x80) {
            length = 1;
            code = lead;
            break;
        }
        code = code << 6 | (byte(*at + i) & 0x3F);
    }
    *at += length;
    return code;
}

// ASCII letters only: the order must not depend on the desktop's locale.
char32_t Folded(char32_t code) {
    return code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code;
}

// The longest prefix of at most kMaxDrawnBytes that ends between two characters.
size_t DrawnLength(const std::string& text) {
    if (text.size() <= kMaxDrawnBytes)
        return text.size();
    size_t end = kMaxDrawnBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

} // namespace

bool DictLineLessNoCase(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = Folded(NextCodePoint(a, &i));
        const char32_t y = Folded(NextCodePoint(b, &j));
        if (x != y)
            return x < y;
    }
    return i == a.size() && j < b.size();
}

CDictListBox::CDictListBox(wxWindow* parent, wxWindowID id, const wxPoint& position,
                           const wxSize& size)
    : wxVListBox(parent, id, position, size, wxBORDER_SIMPLE) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
    m_rowHeight = GetCharHeight() + kRowPadding;
}

void CDictListBox::SetLines(std::vector<std::string> lines) {
    std::stable_sort(lines.begin(), lines.end(), DictLineLessNoCase);
    m_lines = std::move(lines);
    SetSelection(wxNOT_FOUND);
    SetItemCount(m_lines.size());
    Refresh();
}

void CDictListBox::Clear() {
    SetLines({});
}

wxString CDictListBox::GetString(unsigned n) const {
    return n < m_lines.size() ? wxString::FromUTF8(m_lines[n]) : wxString();
}

void CDictListBox::SetString(unsigned n, const wxString& text) {
    if (n >= m_lines.size())
        return;
    m_lines[n] = text.utf8_string();
    RefreshRow(n);
}

void CDictListBox::Delete(unsigned n) {
    if (n >= m_lines.size())
        return;
    const int selected = GetSelection();
    const int row = static_cast<int>(n);
    SetSelection(wxNOT_FOUND);
    m_lines.erase(m_lines.begin() + row);
    SetItemCount(m_lines.size());
    if (selected != wxNOT_FOUND && selected != row)
        SetSelection(selected > row ? selected - 1 : selected);
    Refresh();
}

int CDictListBox::FindString(const wxString& text, bool caseSensitive) const {
    const std::string wanted = text.utf8_string();
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const std::string& line = m_lines[i];
        const bool same =
            caseSensitive ? line == wanted
                          : !DictLineLessNoCase(line, wanted) && !DictLineLessNoCase(wanted, line);
        if (same)
            return static_cast<int>(i);
    }
    return wxNOT_FOUND;
}

void CDictListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
    if (n >= m_lines.size())
        return;
    const std::string& line = m_lines[n];
    const wxString text = wxString::FromUTF8(line.data(), DrawnLength(line));
    dc.SetTextForeground(wxSystemSettings::GetColour(IsSelected(n) ? wxSYS_COLOUR_HIGHLIGHTTEXT
                                                                   : wxSYS_COLOUR_LISTBOXTEXT));
    dc.DrawText(text, rect.x + kTextIndent, rect.y + (rect.height - GetCharHeight()) / 2);
}

wxCoord CDictListBox::OnMeasureItem(size_t) const {
    return m_rowHeight;
}
