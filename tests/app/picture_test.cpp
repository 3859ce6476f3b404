#include <wx/stattext.h>

#include "app/about_dlg.h"
#include "app/donate_dlg.h"
#include "platform/picture_ex.h"
#include "platform/ui_helpers.h"
#include "tests/app/editor/screen_shot.h"
#include "shell_fixture.h"
#include "tests/support/modal_script.h"

#include <wx/uiaction.h>

using shell_test::ShellTest;

namespace {

wxColour PixelAt(const wxBitmap& bitmap, int x, int y) {
    wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

wxImage Solid(int width, int height, const wxColour& colour) {
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
    return image;
}

} // namespace

TEST_F(ShellTest, PictureAcceptsUpTo150PixelsAndCentresIt) {
    auto* picture =
        new CPictureEx(m_frame, wxID_ANY, wxDefaultPosition, wxSize(200, 180), &m_dialogs);
    EXPECT_EQ(picture->SetImageChecked(Solid(150, 150, *wxRED)), 1);
    EXPECT_EQ(picture->GetMode(), CPictureEx::kModeCentred);
    EXPECT_EQ(picture->SetImageChecked(Solid(151, 10, *wxRED)), 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"图片尺寸过大"});

    ASSERT_EQ(picture->SetImageChecked(Solid(20, 10, *wxBLUE)), 1);
    const wxBitmap& canvas = picture->GetCanvas();
    EXPECT_EQ(PixelAt(canvas, 0, 0), wxColour(0x88, 0x88, 0x88)); // the frame
    EXPECT_EQ(PixelAt(canvas, 199, 179), wxColour(0x88, 0x88, 0x88));
    EXPECT_EQ(PixelAt(canvas, 100, 90), *wxBLUE); // centred image
    EXPECT_EQ(PixelAt(canvas, 90, 85), *wxBLUE);
    EXPECT_NE(PixelAt(canvas, 89, 90), *wxBLUE);  // left of it
    EXPECT_NE(PixelAt(canvas, 100, 96), *wxBLUE); // below it
    picture->Destroy();
}

TEST_F(ShellTest, StretchedPictureFillsTheInsideOfItsFrame) {
    auto* picture = new CPictureEx(m_frame, wxID_ANY, wxDefaultPosition, wxSize(60, 40));
    picture->SetMode(CPictureEx::kModeStretched);
    picture->SetImage(Solid(5, 5, *wxGREEN));
    const wxBitmap& canvas = picture->GetCanvas();
    EXPECT_EQ(PixelAt(canvas, 0, 0), wxColour(0x88, 0x88, 0x88));
    EXPECT_EQ(PixelAt(canvas, 1, 1), *wxGREEN);
    EXPECT_EQ(PixelAt(canvas, 58, 38), *wxGREEN);
    picture->Destroy();
}

TEST_F(ShellTest, AboutBoxCopiesTheGroupNumberOnDoubleClick) {
    CAboutDlg about(m_frame, m_dialogs);
    EXPECT_EQ(about.GetTitle().utf8_string(), "关于");
    EXPECT_TRUE(about.GetPicture()->GetImageSize().x > 0);
    about.OnGroupDoubleClick();
    EXPECT_EQ(GetClipboardText(), CAboutDlg::FeedbackGroupNumber());
    EXPECT_EQ(Boxes(), std::vector<std::string>{"复制完成"});
}

// The box takes the keyboard as the user opens it: the picture is drawn on the screen (a picture
// that held the focus was given an X window of its own by the input method a Chinese desktop
// starts with, and drew nowhere; run under LANG=zh_CN.UTF-8 to see that), and Enter is its 确定.
TEST_F(ShellTest, AboutBoxShowsItsPictureAndEnterClosesIt) {
    CAboutDlg about(m_frame, m_dialogs);
    CPictureEx* picture = about.GetPicture();
    auto drawn = [picture] {
        const wxImage shown = screen_shot::Grab(picture->GetScreenRect());
        if (!shown.IsOk())
            return false;
        // Its frame, and the picture's black somewhere inside.
        bool black = false;
        for (int y = 1; y < shown.GetHeight() - 1 && !black; ++y)
            for (int x = 1; x < shown.GetWidth() - 1 && !black; ++x)
                black = shown.GetRed(x, y) == 0 && shown.GetGreen(x, y) == 0;
        return shown.GetRed(0, 0) == 0x88 && black;
    };
    testing_support::ModalScript script;
    script.ThenFocused(&about, &about)
        .Then("the picture shows", drawn, [] { wxUIActionSimulator().Char(WXK_RETURN); });
    script.Start(20000);
    EXPECT_EQ(about.ShowModal(), wxID_OK);
    EXPECT_TRUE(script.Finished()) << script.StuckAt();
}

TEST_F(ShellTest, DonationBoxShowsItsTextAndFourPictures) {
    CDlgDoNate donate(m_frame);
    EXPECT_EQ(donate.GetTitle().utf8_string(), "赞助作者");
    EXPECT_EQ(donate.GetText()->GetValue().utf8_string().rfind("\n本软件完全免费", 0), 0u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(donate.GetPicture(i)->GetMode(), CPictureEx::kModeStretched) << i;
        EXPECT_GT(donate.GetPicture(i)->GetImageSize().x, 0) << i;
    }
    EXPECT_TRUE(LoadPngResource(128).IsOk());
    EXPECT_FALSE(LoadPngResource(999).IsOk());
}
