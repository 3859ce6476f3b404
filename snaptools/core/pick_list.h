#pragma once

// The pick list's rows without the window: 20 numbered rows of position, colour and offset, the
// rows' check states and the order in which they were checked. The list window draws and edits
// these; every operation that returns true must be announced to the list's change handler.

#include <cstdint>
#include <string>
#include <vector>

#include "snaptools/core/pick_point.h"

constexpr int kPickRowCount = 20;

// Columns: 0 number and check box, 1 position "x,y", 2 swatch, 3 colour, 4 offset.
enum PickColumn {
    kPickColumnNumber = 0,
    kPickColumnPosition = 1,
    kPickColumnSwatch = 2,
    kPickColumnColor = 3,
    kPickColumnOffset = 4,
};
constexpr int kPickColumnCount = 5;
extern const char* const kPickColumnHeaders[kPickColumnCount];

// Longest text the colour and offset cells take by typing.
constexpr size_t kPickHexDigits = 6;

struct PickRow {
    std::string position = "0,0";
    std::string colorText = "000000";
    std::string offsetText = "000000";
    uint32_t color = 0; // the swatch (the list item's data)
    bool checked = false;
};

class PickListModel {
public:
    PickListModel();

    // A row outside the list reads as a fresh row.
    const PickRow& Row(int row) const;
    const std::vector<int>& CheckOrder() const { return m_checkOrder; }
    static bool IsValidRow(int row) { return row >= 0 && row < kPickRowCount; }

    // The text a cell shows; "" for the swatch column and for cells outside the list.
    std::string CellText(int row, int column) const;
    // Row numbers are shown from 1.
    static std::string RowNumberText(int row);

    // Only the colour and offset cells open the in-place editor: a position could not be typed
    // (the filter refuses the comma) and an edit of it would not be stored.
    static bool IsEditableColumn(int column);

    // A click in column 0: inverts the row's check; a checked row joins the end of the check
    // order, an unchecked one leaves it (the rest keep their order). True for a row of the list.
    bool ToggleCheck(int row);

    // Fills a row from a pick; the check, the offset and the check order stay. Not announced:
    // the generated text follows at the next check, edit or unify.
    void SetPoint(int row, int x, int y, uint32_t color);

    // The end of an in-place edit: for the colour and offset cells the text is read as
    // hexadecimal (HexToInt) and stored back as "%06X" (the colour also becomes the swatch).
    // True when something was stored.
    bool StoreEdit(int row, int column, const std::string& text);

    // The unify-offset command: every row's offset becomes "%06X" of offset. Always announced.
    bool SetAllOffsets(uint32_t offset);

    // Every row back to its first state and the check order emptied. Not announced.
    void ClearRows();

    // The pane's point list: the checked rows in check order, position read as "x,y" (what does
    // not read is 0), colour and offset read with HexToInt.
    PickPointList CheckedPoints() const;

private:
    std::vector<PickRow> m_rows;
    std::vector<int> m_checkOrder;
};

// The editor's character filter: hexadecimal digits and backspace (8) are taken; a digit is
// refused when the field already holds kPickHexDigits or more characters and no text is selected.
bool AcceptPickEditChar(const std::string& fieldText, bool hasSelection, int ch);

// "%06X" of a value (more digits when the value needs them).
std::string FormatHexColor(uint32_t value);
