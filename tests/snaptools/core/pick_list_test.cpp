#include "snaptools/core/pick_list.h"

#include <gtest/gtest.h>

#include "snaptools/core/color_search_code.h"

namespace {

TEST(PickList, CheckOrderFollowsTheClicks) {
    struct Case {
        std::vector<int> clicks;
        std::vector<int> order;
    } cases[] = {
        {{5, 2, 9, 2}, {5, 9}},
        {{5, 2, 9, 2, 2}, {5, 9, 2}},
        {{0, 19, 0}, {19}},
        {{20, -1, 3}, {3}}, // outside the list: nothing
        {{}, {}},
    };
    for (const Case& c : cases) {
        PickListModel list;
        for (int row : c.clicks)
            EXPECT_EQ(list.ToggleCheck(row), PickListModel::IsValidRow(row));
        EXPECT_EQ(list.CheckOrder(), c.order);
        for (int row = 0; row < kPickRowCount; ++row) {
            bool inOrder = std::find(c.order.begin(), c.order.end(), row) != c.order.end();
            EXPECT_EQ(list.Row(row).checked, inOrder) << row;
        }
    }
}

TEST(PickList, EditsStoreHexValuesInColourAndOffsetCells) {
    struct Case {
        int column;
        std::string typed;
        std::string cell;
        uint32_t swatch; // the row's colour afterwards
        bool stored;
    } cases[] = {
        {kPickColumnColor, "ff", "0000FF", 0xFF, true}, // red in the 0x00BBGGRR layout
        {kPickColumnColor, " 12ab34 ", "12AB34", 0x12AB34, true},
        {kPickColumnColor, "", "000000", 0, true},
        {kPickColumnColor, "x1y2", "000012", 0x12, true}, // other characters are skipped
        {kPickColumnOffset, "10", "000010", 0x5, true},
        {kPickColumnPosition, "7,8", "3,4", 0x5, false}, // the position is not edited
        {kPickColumnNumber, "1", "1", 0x5, false},
    };
    for (const Case& c : cases) {
        PickListModel list;
        list.SetPoint(0, 3, 4, 0x5);
        EXPECT_EQ(list.StoreEdit(0, c.column, c.typed), c.stored) << c.typed;
        EXPECT_EQ(list.CellText(0, c.column), c.cell) << c.typed;
        EXPECT_EQ(list.Row(0).color, c.swatch) << c.typed;
        EXPECT_EQ(PickListModel::IsEditableColumn(c.column), c.stored);
    }
    PickListModel list;
    EXPECT_FALSE(list.StoreEdit(20, kPickColumnColor, "ff"));
}

TEST(PickList, EditFilterTakesSixHexDigits) {
    struct Case {
        std::string field;
        bool selection;
        int ch;
        bool accepted;
    } cases[] = {
        {"", false, 'a', true},      {"", false, 'F', true},        {"", false, '9', true},
        {"", false, 'G', false},     {"", false, 'x', false},       {"", false, ',', false},
        {"12345", false, 'A', true}, {"123456", false, 'A', false}, // a seventh is refused
        {"123456", true, 'A', true},                                // it replaces the selection
        {"123456", false, 8, true},                                 // backspace always
        {"1234567", false, 8, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AcceptPickEditChar(c.field, c.selection, c.ch), c.accepted)
            << c.field << " " << static_cast<char>(c.ch);
}

TEST(PickList, PointsFollowChecksPicksAndOffsets) {
    PickListModel list;
    list.SetPoint(4, 10, 20, 0x123456);
    EXPECT_TRUE(list.CheckedPoints().empty()) << "a pick into an unchecked row is not a point";
    list.ToggleCheck(4);
    list.SetPoint(1, 30, 40, 0xABCDEF);
    list.ToggleCheck(1);
    list.StoreEdit(1, kPickColumnOffset, "101010");
    PickPointList points = list.CheckedPoints();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(BuildColorText(points, kCmpColorEx), "\"10|20|123456,30|40|ABCDEF-101010\"");

    // A new pick into a checked row keeps its check and offset.
    list.SetPoint(1, 31, 41, 0xFFFFFFFF); // outside the picture: eight F digits
    EXPECT_EQ(list.CellText(1, kPickColumnColor), "FFFFFFFF");
    EXPECT_EQ(BuildColorText(list.CheckedPoints(), kCmpColorEx),
              "\"10|20|123456,31|41|FFFFFFFF-101010\"");

    EXPECT_TRUE(list.SetAllOffsets(0x10));
    for (int row = 0; row < kPickRowCount; ++row)
        EXPECT_EQ(list.CellText(row, kPickColumnOffset), "000010");
    EXPECT_EQ(BuildColorText(list.CheckedPoints(), kFindColor),
              "\"123456-000010|FFFFFFFF-000010\"");
}

TEST(PickList, ClearingResetsEveryRow) {
    PickListModel list;
    list.SetPoint(2, 1, 2, 0xABC);
    list.ToggleCheck(2);
    list.SetAllOffsets(7);
    list.ClearRows();
    EXPECT_TRUE(list.CheckOrder().empty());
    for (int row = 0; row < kPickRowCount; ++row) {
        EXPECT_FALSE(list.Row(row).checked);
        EXPECT_EQ(list.Row(row).color, 0u);
        EXPECT_EQ(list.CellText(row, kPickColumnNumber), std::to_string(row + 1));
        EXPECT_EQ(list.CellText(row, kPickColumnPosition), "0,0");
        EXPECT_EQ(list.CellText(row, kPickColumnSwatch), "");
        EXPECT_EQ(list.CellText(row, kPickColumnColor), "000000");
        EXPECT_EQ(list.CellText(row, kPickColumnOffset), "000000");
    }
    EXPECT_TRUE(list.CheckedPoints().empty());
}

} // namespace
