#include <wx/button.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "platform/ui_helpers.h"
#include "snap_fixture.h"
#include "snaptools/code_dlg.h"
#include "snaptools/pick_cmd_page.h"
#include "tests/app/editor/screen_shot.h"

using namespace snap_test;

namespace {

std::string Text(wxTextCtrl* text) {
    return text->GetValue().utf8_string();
}

} // namespace

class PickListTest : public SnapTest {
protected:
    CColorPickCtrl* List() { return m_pane->PickList(); }
    CPickCmdPage* Page() { return m_pane->CmdPage(); }
    // A click in the number column, as the mouse gives it.
    void ClickRow(int row) {
        List()->EnsureVisible(row);
        wxRect cell = List()->CellRect(row, kPickColumnNumber);
        ASSERT_TRUE(cell.y >= 0 && cell.GetBottom() < List()->GetClientSize().y) << row;
        Mouse(List(), wxEVT_LEFT_DOWN, cell.GetPosition() + wxPoint(3, 3));
    }
    std::string ColorText() {
        Pump(); // the change is posted to the pane
        return Text(Page()->ColorText());
    }
};

TEST_F(PickListTest, ChecksFollowTheClickOrderAndDriveTheColorText) {
    List()->SetPoint(5, 10, 20, 0x123456);
    List()->SetPoint(2, 30, 40, 0xABCDEF);
    List()->SetPoint(9, 1, 2, 0x0000FF);
    ClickRow(5);
    ClickRow(2);
    ClickRow(9);
    EXPECT_EQ(List()->Model().CheckOrder(), (std::vector<int>{5, 2, 9}));
    EXPECT_EQ(ColorText(), "\"123456|ABCDEF|0000FF\"");
    ClickRow(2);
    EXPECT_EQ(List()->Model().CheckOrder(), (std::vector<int>{5, 9}));
    EXPECT_EQ(ColorText(), "\"123456|0000FF\"");
    // A click in another column checks nothing.
    Mouse(List(), wxEVT_LEFT_DOWN,
          List()->CellRect(2, kPickColumnColor).GetPosition() + wxPoint(3, 3));
    EXPECT_EQ(List()->Model().CheckOrder(), (std::vector<int>{5, 9}));
    ClickRow(2);
    EXPECT_EQ(List()->Model().CheckOrder(), (std::vector<int>{5, 9, 2}));
    EXPECT_EQ(ColorText(), "\"123456|0000FF|ABCDEF\"");

    // A pick into a checked row shows in the text only at the next change.
    List()->SetPoint(5, 10, 20, 0x654321);
    EXPECT_EQ(ColorText(), "\"123456|0000FF|ABCDEF\"");
    Page()->FunctionList()->SetSelection(1);
    Page()->BuildColorText();
    EXPECT_EQ(ColorText(), "\"10|20|123456,1|2|0000FF,30|40|ABCDEF\"");
    Page()->FunctionList()->SetSelection(0);
    Page()->BuildColorText();

    // Clearing resets the rows but the page keeps its text until the next change.
    m_pane->OnClearPicks();
    EXPECT_TRUE(List()->Model().CheckOrder().empty());
    EXPECT_EQ(Cell(5, kPickColumnPosition), "0,0");
    EXPECT_EQ(Cell(5, kPickColumnColor), "000000");
    EXPECT_EQ(ColorText(), "\"123456|0000FF|ABCDEF\"");
}

TEST_F(PickListTest, EditorStoresHexCellsOnEnterAndEscape) {
    List()->SetPoint(1, 5, 5, 0x111111);
    List()->OpenEditor(1, kPickColumnPosition); // positions are not edited
    EXPECT_FALSE(List()->IsEditing());

    struct Case {
        int column;
        std::string typed;
        int endKey;
        std::string stored;
    };
    for (const Case& c : {Case{kPickColumnColor, "ff", WXK_RETURN, "0000FF"},
                          Case{kPickColumnOffset, "10", WXK_ESCAPE, "000010"},
                          Case{kPickColumnColor, "  a1 ", WXK_RETURN, "0000A1"}}) {
        List()->OpenEditor(1, c.column);
        ASSERT_TRUE(List()->IsEditing());
        CListEdit* editor = List()->Editor();
        EXPECT_TRUE(editor->IsShown());
        editor->ChangeValue(wxString::FromUTF8(c.typed));
        Key(editor, wxEVT_KEY_DOWN, c.endKey);
        Pump();
        EXPECT_FALSE(List()->IsEditing());
        EXPECT_FALSE(editor->IsShown());
        EXPECT_EQ(Cell(1, c.column), c.stored) << c.typed;
    }
    EXPECT_EQ(List()->Model().Row(1).color, 0x0000A1u); // the swatch follows the colour
}

TEST_F(PickListTest, HexFieldsTakeOnlyHexDigitsAndAtMostSix) {
    List()->OpenEditor(0, kPickColumnColor);
    CListEdit* editor = List()->Editor();
    editor->ChangeValue("12");
    editor->SetInsertionPointEnd();
    struct Case {
        int ch;
        bool taken;
    };
    for (const Case& c : {Case{'a', true}, Case{'F', true}, Case{'9', true}, Case{'G', false},
                          Case{'x', false}, Case{',', false}, Case{WXK_BACK, true}}) {
        EXPECT_EQ(Key(editor, wxEVT_CHAR, c.ch), c.taken) << c.ch;
    }
    editor->ChangeValue("123456");
    editor->SetInsertionPointEnd();
    EXPECT_FALSE(Key(editor, wxEVT_CHAR, '7'));
    editor->SelectAll();
    EXPECT_TRUE(Key(editor, wxEVT_CHAR, '7'));
    List()->EndEdit();

    // The command page's offset field filters the same way.
    CColorEdit* offset = Page()->OffsetText();
    offset->ChangeValue("000000");
    offset->SetInsertionPointEnd();
    EXPECT_FALSE(Key(offset, wxEVT_CHAR, '1'));
    offset->ChangeValue("00");
    offset->SetInsertionPointEnd();
    EXPECT_FALSE(Key(offset, wxEVT_CHAR, 'z'));
    EXPECT_TRUE(Key(offset, wxEVT_CHAR, 'c'));
}

TEST_F(PickListTest, UnifyOffsetsReachesEveryRowAndTheText) {
    List()->SetPoint(0, 1, 1, 0x0000FF);
    ClickRow(0);
    Page()->OffsetText()->ChangeValue("10");
    Page()->OnUnifyOffsets();
    for (int row = 0; row < kPickRowCount; ++row)
        EXPECT_EQ(Cell(row, kPickColumnOffset), "000010");
    EXPECT_EQ(ColorText(), "\"0000FF-000010\"");
}

TEST_F(PickListTest, CopyCommandShowsTheSnippetAndCopiesIt) {
    List()->SetPoint(0, 1, 1, 0x0000FF);
    ClickRow(0);
    ASSERT_EQ(ColorText(), "\"0000FF\"");
    std::string shown;
    {
        ModalAnswer<CCodeDlg> answer([&shown](CCodeDlg* dialog) {
            shown = dialog->CodeText()->GetValue().utf8_string();
            EXPECT_EQ(dialog->GetTitle().utf8_string(), "代码示例");
            dialog->OnCopy();
        });
        Page()->OnCopyCommand();
        EXPECT_TRUE(answer.Done());
    }
    const std::string expected =
        "intX,intY,index = findColor(0,0,0,0,\"0000FF\",0,0.9)\r\nif intX>-1 and intY>-1 then "
        "\r\n \r\nend";
    EXPECT_EQ(GetClipboardText(), expected);
    EXPECT_NE(shown.find("findColor(0,0,0,0,\"0000FF\",0,0.9)"), std::string::npos);

    // A similarity with a comma is refused with the message.
    Page()->SimilarityText()->ChangeValue("0,9");
    Page()->OnCopyCommand();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"相似度只能是0到1.0之间的小数"});
    Page()->SimilarityText()->ChangeValue("0.9");
}

TEST_F(PickListTest, CopyDoesNothingWithoutCheckedPoints) {
    Page()->SetPoints({});
    Page()->OnCopyCommand(); // no dialog shows: the call returns at once
    EXPECT_TRUE(Boxes().empty());
}

// A swatch of white or nearly white, the list's own ground, still shows where it is: the swatch
// cell has pixels darker than both.
TEST_F(PickListTest, WhiteSwatchesShowOnTheList) {
    const uint32_t colours[] = {0xFFFFFF, 0xFCFCFC, 0xF0F8F8};
    for (int row = 0; row < 3; ++row)
        List()->SetPoint(row, row, row, colours[row]);
    List()->EnsureVisible(0);
    m_frame->Raise();
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        wxRect cell = List()->CellRect(row, kPickColumnSwatch);
        cell.Deflate(2); // inside the grid lines
        cell.SetPosition(List()->ClientToScreen(cell.GetPosition()));
        auto outlined = [&] {
            if (!List()->IsShownOnScreen())
                return false;
            const wxImage shot = screen_shot::Grab(cell);
            if (!shot.IsOk())
                return false;
            // The swatch itself at the cell's centre (0x00BBGGRR), and a darker outline.
            const uint32_t colour = colours[row];
            const unsigned char* centre =
                shot.GetData() +
                3 * (shot.GetWidth() * (shot.GetHeight() / 2) + shot.GetWidth() / 2);
            if (centre[0] != (colour & 0xFF) || centre[1] != (colour >> 8 & 0xFF) ||
                centre[2] != (colour >> 16 & 0xFF))
                return false;
            const unsigned char* rgb = shot.GetData();
            for (int i = 0; i < shot.GetWidth() * shot.GetHeight(); ++i, rgb += 3)
                if (rgb[0] < 0xC0 && rgb[1] < 0xC0 && rgb[2] < 0xC0)
                    return true;
            return false;
        };
        EXPECT_TRUE(WaitFor(outlined, 5));
    }
}
