#include "snaptools/core/pick_list.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/text_util.h"

const char* const kPickColumnHeaders[kPickColumnCount] = {"序号", "坐标", "取色", "BGR", "偏色"};

std::string FormatHexColor(uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%06X", value);
    return buffer;
}

PickListModel::PickListModel() : m_rows(kPickRowCount) {}

const PickRow& PickListModel::Row(int row) const {
    static const PickRow kFresh;
    return IsValidRow(row) ? m_rows[row] : kFresh;
}

std::string PickListModel::RowNumberText(int row) {
    return std::to_string(row + 1);
}

bool PickListModel::IsEditableColumn(int column) {
    return column == kPickColumnColor || column == kPickColumnOffset;
}

std::string PickListModel::CellText(int row, int column) const {
    if (!IsValidRow(row))
        return std::string();
    switch (column) {
    case kPickColumnNumber:
        return RowNumberText(row);
    case kPickColumnPosition:
        return m_rows[row].position;
    case kPickColumnColor:
        return m_rows[row].colorText;
    case kPickColumnOffset:
        return m_rows[row].offsetText;
    default:
        return std::string();
    }
}

bool PickListModel::ToggleCheck(int row) {
    if (!IsValidRow(row))
        return false;
    PickRow& r = m_rows[row];
    r.checked = !r.checked;
    if (r.checked) {
        m_checkOrder.push_back(row);
    } else {
        auto it = std::find(m_checkOrder.begin(), m_checkOrder.end(), row);
        if (it != m_checkOrder.end())
            m_checkOrder.erase(it);
    }
    return true;
}

void PickListModel::SetPoint(int row, int x, int y, uint32_t color) {
    if (!IsValidRow(row))
        return;
    PickRow& r = m_rows[row];
    r.position = std::to_string(x) + "," + std::to_string(y);
    r.colorText = FormatHexColor(color);
    r.color = color;
}

bool PickListModel::StoreEdit(int row, int column, const std::string& text) {
    if (!IsValidRow(row) || !IsEditableColumn(column))
        return false;
    uint32_t value = static_cast<uint32_t>(HexToInt(StrTrim(text).c_str()));
    PickRow& r = m_rows[row];
    if (column == kPickColumnColor) {
        r.colorText = FormatHexColor(value);
        r.color = value;
    } else {
        r.offsetText = FormatHexColor(value);
    }
    return true;
}

bool PickListModel::SetAllOffsets(uint32_t offset) {
    for (PickRow& r : m_rows)
        r.offsetText = FormatHexColor(offset);
    return true;
}

void PickListModel::ClearRows() {
    m_checkOrder.clear();
    std::fill(m_rows.begin(), m_rows.end(), PickRow());
}

namespace {

// One "%d" field: an optional sign and digits after optional blanks; false when there are no
// digits or the value leaves int32.
bool ReadInt(const char*& p, int32_t* value) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(p, &end, 10);
    if (end == p || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    *value = static_cast<int32_t>(v);
    p = end;
    return true;
}

// "%d,%d": x is kept when only it reads.
void ReadPosition(const std::string& text, int32_t* x, int32_t* y) {
    const char* p = text.c_str();
    if (!ReadInt(p, x) || *p != ',')
        return;
    ++p;
    ReadInt(p, y);
}

} // namespace

PickPointList PickListModel::CheckedPoints() const {
    PickPointList points;
    for (int row : m_checkOrder) {
        const PickRow& r = m_rows[row];
        PickPoint p;
        ReadPosition(r.position, &p.x, &p.y);
        p.color = static_cast<uint32_t>(HexToInt(r.colorText.c_str()));
        p.offset = static_cast<uint32_t>(HexToInt(r.offsetText.c_str()));
        points.push_back(p);
    }
    return points;
}

bool AcceptPickEditChar(const std::string& fieldText, bool hasSelection, int ch) {
    if (ch == 8)
        return true;
    bool hex = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
    if (!hex)
        return false;
    return hasSelection || fieldText.size() < kPickHexDigits;
}
