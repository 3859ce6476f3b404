#pragma once

// The pick list: 20 numbered rows of position, colour swatch, colour and offset, drawn by the
// control itself. A click in the number column checks or unchecks a row; the order of checking
// is the order of the points handed on. Colour and offset cells are edited in place. Every change
// that matters to the generated text is announced (queued) to the change handler.

#include <functional>

#include <wx/textctrl.h>
#include <wx/window.h>

#include "snaptools/core/pick_list.h"

class CColorPickCtrl;

// The hexadecimal character filter of the colour and offset fields: digits 0-9, A-F, a-f and
// backspace; a seventh character only replaces a selection. Pasted text is not filtered.
class CColorEdit : public wxTextCtrl {
public:
    CColorEdit(wxWindow* parent, int id, const wxString& text, long style = 0);

protected:
    void OnChar(wxKeyEvent& event);
};

// The in-place editor. Enter and Escape both end the edit, storing the text.
class CListEdit : public CColorEdit {
public:
    explicit CListEdit(CColorPickCtrl* list);

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    CColorPickCtrl* m_list;
};

class CColorPickCtrl : public wxWindow {
public:
    CColorPickCtrl(wxWindow* parent, int id);

    // Called (queued, on the user-interface thread) after every announced change.
    void SetChangeHandler(std::function<void()> handler) { m_onChange = std::move(handler); }

    // The columns and the 20 rows, all unchecked. Called once after the window exists.
    void InitRows();
    // A pick into a row (0-19; others are ignored). Not announced.
    void SetPoint(int row, int x, int y, uint32_t colour);
    // Every row's offset; announced.
    void SetAllOffsets(uint32_t offset);
    // Every row back to its first state; not announced.
    void ClearRows();

    // The click in a cell: column 0 toggles the row's check.
    void ClickCell(int row, int column);
    // The double click in a cell: opens the editor over an editable cell.
    void OpenEditor(int row, int column);
    // Closes the in-place edit, storing colour and offset cells.
    void EndEdit();
    bool IsEditing() const { return m_editRow >= 0; }
    CListEdit* Editor() const { return m_editor; }

    void SetColumnWidth(int width);
    // The control's height that shows the header and this many rows, border included.
    int HeightForRows(int rows) const;
    const PickListModel& Model() const { return m_model; }
    PickPointList CheckedPoints() const { return m_model.CheckedPoints(); }

    // The cell at a client point: false outside the rows.
    bool HitTest(const wxPoint& point, int* row, int* column) const;
    wxRect CellRect(int row, int column) const;
    int FirstVisibleRow() const { return m_firstRow; }
    // Scrolls the rows so that row is shown.
    void EnsureVisible(int row);

private:
    void Announce();
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnSize(wxSizeEvent& event);
    void UpdateScrollbar();
    int VisibleRows() const;
    void DrawRow(wxDC& dc, int row);

    PickListModel m_model;
    std::function<void()> m_onChange;
    CListEdit* m_editor = nullptr;
    int m_editRow = -1;
    int m_editColumn = -1;
    int m_columnWidth = 100;
    int m_firstRow = 0;
    int m_headerHeight = 22;
    int m_rowHeight = 20;
};
