#include <wx/utils.h>

#include "snap_fixture.h"
#include "snaptools/pick_zoom_page.h"

using namespace snap_test;

namespace {

wxColour SurfacePixel(const CZoomLens& lens, int x, int y) {
    wxImage image = lens.Surface().ConvertToImage();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

wxColour ColourOf(uint32_t bgr) {
    return wxColour(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

} // namespace

TEST_F(SnapTest, MenuPickPutsTheClickedFixturePixelIntoTheChosenRow) {
    ASSERT_EQ(m_view->AddImageFile(GridPath()), 0);
    CSnapPictureView* shot = Page(0);
    wxPoint clicked;
    shot->SetMenuChooser([&clicked](CSnapPictureView*, const wxPoint& at) {
        clicked = at;
        return 3;
    });
    Mouse(shot, wxEVT_RIGHT_DOWN, wxPoint(10, 20));
    EXPECT_EQ(clicked, wxPoint(10, 20));
    EXPECT_EQ(Cell(3, kPickColumnPosition), "10,20");
    EXPECT_EQ(Cell(3, kPickColumnColor), "806428"); // blue 0x80, green 5*20, red 4*10
    EXPECT_EQ(m_pane->PickList()->Model().Row(3).color, GridColor(10, 20));
    // The row is not checked by a pick.
    EXPECT_FALSE(m_pane->PickList()->Model().Row(3).checked);

    // Beyond the picture's edge the colour is the invalid value.
    Mouse(shot, wxEVT_RIGHT_DOWN, wxPoint(100, 20));
    EXPECT_EQ(Cell(3, kPickColumnColor), "FFFFFFFF");
}

TEST_F(SnapTest, PickAddsTheScrollPosition) {
    m_view->AddBitmap(PatternPicture(2000, 1500));
    CSnapPictureView* shot = Page(0);
    shot->Scroll(100, 50);
    shot->SetMenuChooser([](CSnapPictureView*, const wxPoint&) { return 3; });
    Mouse(shot, wxEVT_RIGHT_DOWN, wxPoint(10, 10));
    EXPECT_EQ(Cell(3, kPickColumnPosition), "110,60");
    EXPECT_EQ(m_pane->PickList()->Model().Row(3).color, PatternColor(110, 60));
}

TEST_F(SnapTest, DigitKeysPickThePixelUnderThePointerInScreenshotsOnly) {
    ASSERT_EQ(m_view->AddImageFile(GridPath()), 0);
    CSnapPictureView* shot = Page(0);
    Mouse(shot, wxEVT_MOTION, wxPoint(20, 30));
    EXPECT_FALSE(Key(shot, wxEVT_KEY_DOWN, '5'));
    EXPECT_EQ(Cell(5, kPickColumnPosition), "20,30");
    EXPECT_EQ(m_pane->PickList()->Model().Row(5).color, GridColor(20, 30));
    // The keypad's digits are not taken.
    Key(shot, wxEVT_KEY_DOWN, WXK_NUMPAD6);
    EXPECT_EQ(Cell(6, kPickColumnPosition), "0,0");

    m_view->ShowGlyph("33$1$0.0.4$3");
    CSnapPictureView* glyph = Page(0);
    ASSERT_NE(dynamic_cast<CFontView*>(glyph), nullptr);
    Mouse(glyph, wxEVT_MOTION, wxPoint(1, 1));
    Key(glyph, wxEVT_KEY_DOWN, '7');
    EXPECT_EQ(Cell(7, kPickColumnPosition), "0,0");
}

TEST_F(SnapTest, ArrowKeysMoveThePointerByOnePixel) {
    ASSERT_EQ(m_view->AddImageFile(GridPath()), 0);
    CSnapPictureView* shot = Page(0);
    m_frame->Raise();
    Pump();
    shot->WarpPointer(30, 30);
    ASSERT_TRUE(
        WaitFor([&] { return shot->ScreenToClient(wxGetMousePosition()) == wxPoint(30, 30); }, 3));
    struct Case {
        int key;
        wxPoint expected;
    };
    for (const Case& c : {Case{WXK_RIGHT, {31, 30}}, Case{WXK_DOWN, {31, 31}},
                          Case{WXK_LEFT, {30, 31}}, Case{WXK_UP, {30, 30}}}) {
        EXPECT_FALSE(Key(shot, wxEVT_KEY_DOWN, c.key));
        EXPECT_TRUE(
            WaitFor([&] { return shot->ScreenToClient(wxGetMousePosition()) == c.expected; }, 3))
            << c.key;
    }
    // The view itself did not scroll.
    EXPECT_EQ(shot->GetViewStart(), wxPoint(0, 0));
}

TEST_F(SnapTest, LeftDragScrollsWithoutFeedingTheMagnifier) {
    m_view->AddBitmap(PatternPicture(2000, 1500));
    CSnapPictureView* shot = Page(0);
    m_pane->Pages()->SetSelection(1);
    Pump();
    CPickZoomPage* zoom = m_pane->ZoomPage();
    zoom->ShowReadout(0, 0, 0);
    Mouse(shot, wxEVT_LEFT_DOWN, wxPoint(200, 200), true);
    Mouse(shot, wxEVT_MOTION, wxPoint(150, 170), true);
    EXPECT_EQ(shot->GetViewStart(), wxPoint(50, 30));
    Mouse(shot, wxEVT_MOTION, wxPoint(140, 160), true);
    EXPECT_EQ(shot->GetViewStart(), wxPoint(60, 40));
    EXPECT_EQ(zoom->Readout(IDC_ZOOM_POS).utf8_string(), "0,0");
    Mouse(shot, wxEVT_LEFT_UP, wxPoint(140, 160));
    Mouse(shot, wxEVT_MOTION, wxPoint(5, 6));
    EXPECT_EQ(zoom->Readout(IDC_ZOOM_POS).utf8_string(), "65,46");
}

TEST_F(SnapTest, MagnifierShowsTheColourUnderThePointer) {
    ASSERT_EQ(m_view->AddImageFile(GridPath()), 0);
    CSnapPictureView* shot = Page(0);
    CPickZoomPage* zoom = m_pane->ZoomPage();
    const CZoomLens& lens = zoom->Lens();
    const wxSize lensSize = zoom->LensWindow()->GetClientSize();
    EXPECT_EQ(lensSize.x % CZoomLens::kCells, 0);
    EXPECT_EQ(lensSize.y % CZoomLens::kCells, 0);
    EXPECT_GE(lensSize.x, zoom->ConvertDialogToPixels(wxSize(102, 92)).x);

    // While the command page is shown nothing changes.
    zoom->ShowReadout(0, 0, 0);
    Mouse(shot, wxEVT_MOTION, wxPoint(3, 3));
    EXPECT_EQ(zoom->Readout(IDC_ZOOM_POS).utf8_string(), "0,0");

    m_pane->Pages()->SetSelection(1);
    Pump();
    Mouse(shot, wxEVT_MOTION, wxPoint(3, 3));
    EXPECT_EQ(zoom->Readout(IDC_ZOOM_POS).utf8_string(), "3,3");
    EXPECT_EQ(zoom->Readout(IDC_ZOOM_BGR).utf8_string(), "800F0C");
    EXPECT_EQ(zoom->Readout(IDC_ZOOM_RED).utf8_string(), "12");
    EXPECT_EQ(zoom->Readout(IDC_ZOOM_GREEN).utf8_string(), "15");
    EXPECT_EQ(zoom->Readout(IDC_ZOOM_BLUE).utf8_string(), "128");

    const wxSize cell = lens.CellSize();
    auto cellCentre = [&](int k, int j) {
        return SurfacePixel(lens, k * cell.x + cell.x / 2, j * cell.y + cell.y / 2);
    };
    // Cell (8, 8) is the pointer's pixel; cells left of and above image column/row 0 are black.
    EXPECT_EQ(cellCentre(8, 8), ColourOf(GridColor(3, 3)));
    EXPECT_EQ(cellCentre(9, 10), ColourOf(GridColor(4, 5)));
    EXPECT_EQ(cellCentre(5, 5), ColourOf(GridColor(0, 0)));
    EXPECT_EQ(cellCentre(4, 8), *wxBLACK);
    EXPECT_EQ(cellCentre(8, 0), *wxBLACK);
    // The centre cell is framed in red.
    EXPECT_EQ(SurfacePixel(lens, 8 * cell.x, 8 * cell.y + 1), *wxRED);
    EXPECT_EQ(SurfacePixel(lens, 9 * cell.x + 1, 9 * cell.y), *wxRED);

    // Beyond the picture the position shows and no colour is claimed.
    Mouse(shot, wxEVT_MOTION, wxPoint(200, 100));
    EXPECT_EQ(zoom->Readout(IDC_ZOOM_POS).utf8_string(), "200,100");
    EXPECT_EQ(zoom->Readout(IDC_ZOOM_BGR).utf8_string(), "");
}
