#include "snaptools/color_pick_ctrl.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/settings.h>

namespace {

const wxColour kListBackground(0xFC, 0xFC, 0xFC);
const wxColour kHeaderBackground(0xF0, 0xF0, 0xF0);
const wxColour kGridColour(0xD0, 0xD0, 0xD0);
const wxColour kSwatchBorder(0x80, 0x80, 0x80);
constexpr int kCheckBoxSize = 13;

wxColour ColourOf(uint32_t bgr) {
    return wxColour(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

} // namespace

CColorEdit::CColorEdit(wxWindow* parent, int id, const wxString& text, long style)
    : wxTextCtrl(parent, id, text, wxDefaultPosition, wxDefaultSize, style) {
    Bind(wxEVT_CHAR, &CColorEdit::OnChar, this);
}

void CColorEdit::OnChar(wxKeyEvent& event) {
    int ch = event.GetUnicodeKey();
    if (ch == WXK_NONE) {
        // Keys that type nothing (arrows, Delete, Home...) keep their editing role.
        event.Skip();
        return;
    }
    if (event.GetKeyCode() == WXK_BACK)
        ch = 8;
    if (event.ControlDown() || event.AltDown() || ch == WXK_TAB || ch == WXK_RETURN ||
        ch == WXK_ESCAPE) {
        event.Skip();
        return;
    }
    long from = 0, to = 0;
    GetSelection(&from, &to);
    if (AcceptPickEditChar(GetValue().utf8_string(), from != to, ch))
        event.Skip();
}

CListEdit::CListEdit(CColorPickCtrl* list)
    : CColorEdit(list, wxID_ANY, wxEmptyString, wxBORDER_SIMPLE | wxTE_PROCESS_ENTER),
      m_list(list) {
    Bind(wxEVT_KEY_DOWN, &CListEdit::OnKeyDown, this);
    Bind(wxEVT_KILL_FOCUS, &CListEdit::OnKillFocus, this);
}

void CListEdit::OnKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_ESCAPE) {
        // Escape stores like Enter: the list takes the focus and the edit ends.
        m_list->SetFocus();
        m_list->EndEdit();
        return;
    }
    event.Skip();
}

void CListEdit::OnKillFocus(wxFocusEvent& event) {
    event.Skip();
    CColorPickCtrl* list = m_list;
    list->CallAfter([list] { list->EndEdit(); });
}

CColorPickCtrl::CColorPickCtrl(wxWindow* parent, int id)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(100, 100),
               wxBORDER_SIMPLE | wxVSCROLL | wxWANTS_CHARS) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    const int text = GetCharHeight();
    m_headerHeight = text + 8;
    m_rowHeight = std::max(text + 6, kCheckBoxSize + 6);
    Bind(wxEVT_PAINT, &CColorPickCtrl::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CColorPickCtrl::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CColorPickCtrl::OnLeftDClick, this);
    Bind(wxEVT_MOUSEWHEEL, &CColorPickCtrl::OnWheel, this);
    Bind(wxEVT_SIZE, &CColorPickCtrl::OnSize, this);
    for (auto type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                      wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                      wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &CColorPickCtrl::OnScroll, this);
}

void CColorPickCtrl::InitRows() {
    m_model = PickListModel();
    m_firstRow = 0;
    UpdateScrollbar();
    Refresh(false);
}

void CColorPickCtrl::Announce() {
    // Queued: the handler runs after the edit that changed the list has finished.
    CallAfter([this] {
        if (m_onChange)
            m_onChange();
    });
}

void CColorPickCtrl::SetPoint(int row, int x, int y, uint32_t colour) {
    if (!PickListModel::IsValidRow(row))
        return;
    m_model.SetPoint(row, x, y, colour);
    Refresh(false);
}

void CColorPickCtrl::SetAllOffsets(uint32_t offset) {
    if (m_model.SetAllOffsets(offset))
        Announce();
    Refresh(true);
}

void CColorPickCtrl::ClearRows() {
    if (IsEditing()) {
        m_editRow = m_editColumn = -1;
        m_editor->Hide();
    }
    m_model.ClearRows();
    Refresh(false);
}

void CColorPickCtrl::ClickCell(int row, int column) {
    if (column != kPickColumnNumber || !m_model.ToggleCheck(row))
        return;
    Announce();
    Refresh(false);
}

void CColorPickCtrl::OpenEditor(int row, int column) {
    if (!PickListModel::IsValidRow(row) || !PickListModel::IsEditableColumn(column))
        return;
    if (!m_editor)
        m_editor = new CListEdit(this);
    EnsureVisible(row);
    m_editRow = row;
    m_editColumn = column;
    m_editor->SetSize(CellRect(row, column));
    m_editor->ChangeValue(wxString::FromUTF8(m_model.CellText(row, column)));
    m_editor->Show();
    m_editor->SelectAll();
    m_editor->SetFocus();
}

void CColorPickCtrl::EndEdit() {
    if (!IsEditing())
        return;
    const int row = m_editRow;
    const int column = m_editColumn;
    m_editRow = m_editColumn = -1;
    bool stored = m_model.StoreEdit(row, column, m_editor->GetValue().utf8_string());
    m_editor->Hide();
    Refresh(true);
    if (stored)
        Announce();
}

void CColorPickCtrl::SetColumnWidth(int width) {
    m_columnWidth = std::max(width, 1);
    Refresh(false);
}

int CColorPickCtrl::HeightForRows(int rows) const {
    return m_headerHeight + rows * m_rowHeight + (GetSize().y - GetClientSize().y);
}

int CColorPickCtrl::VisibleRows() const {
    int height = GetClientSize().y - m_headerHeight;
    return std::max(height / m_rowHeight, 1);
}

void CColorPickCtrl::UpdateScrollbar() {
    const int visible = std::min(VisibleRows(), kPickRowCount);
    m_firstRow = std::clamp(m_firstRow, 0, kPickRowCount - visible);
    SetScrollbar(wxVERTICAL, m_firstRow, visible, kPickRowCount);
}

void CColorPickCtrl::EnsureVisible(int row) {
    const int visible = VisibleRows();
    if (row < m_firstRow)
        m_firstRow = row;
    else if (row >= m_firstRow + visible)
        m_firstRow = row - visible + 1;
    UpdateScrollbar();
    Refresh(false);
}

void CColorPickCtrl::OnScroll(wxScrollWinEvent& event) {
    if (event.GetOrientation() != wxVERTICAL)
        return;
    EndEdit();
    const wxEventType type = event.GetEventType();
    const int visible = VisibleRows();
    if (type == wxEVT_SCROLLWIN_TOP)
        m_firstRow = 0;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        m_firstRow = kPickRowCount;
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        --m_firstRow;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        ++m_firstRow;
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        m_firstRow -= visible;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        m_firstRow += visible;
    else
        m_firstRow = event.GetPosition();
    UpdateScrollbar();
    Refresh(false);
}

void CColorPickCtrl::OnWheel(wxMouseEvent& event) {
    EndEdit();
    m_firstRow -= event.GetWheelRotation() / std::max(event.GetWheelDelta(), 1) * 3;
    UpdateScrollbar();
    Refresh(false);
}

void CColorPickCtrl::OnSize(wxSizeEvent& event) {
    UpdateScrollbar();
    Refresh(false);
    event.Skip();
}

bool CColorPickCtrl::HitTest(const wxPoint& point, int* row, int* column) const {
    if (point.y < m_headerHeight || point.x < 0)
        return false;
    *row = m_firstRow + (point.y - m_headerHeight) / m_rowHeight;
    *column = point.x / m_columnWidth;
    return PickListModel::IsValidRow(*row) && *column < kPickColumnCount;
}

wxRect CColorPickCtrl::CellRect(int row, int column) const {
    return wxRect(column * m_columnWidth, m_headerHeight + (row - m_firstRow) * m_rowHeight,
                  m_columnWidth, m_rowHeight);
}

void CColorPickCtrl::OnLeftDown(wxMouseEvent& event) {
    SetFocus();
    int row = 0, column = 0;
    if (HitTest(event.GetPosition(), &row, &column))
        ClickCell(row, column);
    event.Skip();
}

void CColorPickCtrl::OnLeftDClick(wxMouseEvent& event) {
    int row = 0, column = 0;
    if (HitTest(event.GetPosition(), &row, &column))
        OpenEditor(row, column);
}

void CColorPickCtrl::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(kListBackground));
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetTextForeground(*wxBLACK);

    dc.SetPen(wxPen(kGridColour));
    dc.SetBrush(wxBrush(kHeaderBackground));
    dc.DrawRectangle(0, 0, size.x, m_headerHeight);
    for (int c = 0; c < kPickColumnCount; ++c) {
        wxRect cell(c * m_columnWidth, 0, m_columnWidth, m_headerHeight);
        dc.DrawLabel(wxString::FromUTF8(kPickColumnHeaders[c]), cell, wxALIGN_CENTER);
        dc.DrawLine(cell.GetRight(), 0, cell.GetRight(), m_headerHeight);
    }
    dc.SetClippingRegion(0, m_headerHeight, size.x, size.y - m_headerHeight);
    const int last = std::min(kPickRowCount, m_firstRow + VisibleRows() + 1);
    for (int row = m_firstRow; row < last; ++row)
        DrawRow(dc, row);
    dc.DestroyClippingRegion();
}

void CColorPickCtrl::DrawRow(wxDC& dc, int row) {
    const PickRow& data = m_model.Row(row);
    for (int c = 0; c < kPickColumnCount; ++c) {
        wxRect cell = CellRect(row, c);
        dc.SetPen(wxPen(kGridColour));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(cell.x, cell.y, cell.width + 1, cell.height + 1);
        cell.Deflate(1);
        if (c == kPickColumnNumber) {
            wxRect box(cell.x + 2, cell.y + (cell.height - kCheckBoxSize) / 2, kCheckBoxSize,
                       kCheckBoxSize);
            wxRendererNative::Get().DrawCheckBox(this, dc, box,
                                                 data.checked ? int(wxCONTROL_CHECKED) : 0);
            wxRect text(cell.x + kCheckBoxSize + 8, cell.y, cell.width - kCheckBoxSize - 8,
                        cell.height);
            dc.DrawLabel(wxString::Format("%d", row), text, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
        } else if (c == kPickColumnSwatch) {
            wxRect swatch = cell;
            swatch.Deflate(cell.width / 10, cell.height / 5);
            // Outlined: a white or nearly white swatch would not show on the list's ground.
            dc.SetPen(wxPen(kSwatchBorder));
            dc.SetBrush(wxBrush(ColourOf(data.color)));
            dc.DrawRectangle(swatch);
        } else {
            dc.DrawLabel(wxString::FromUTF8(m_model.CellText(row, c)), cell, wxALIGN_CENTER);
        }
    }
}
