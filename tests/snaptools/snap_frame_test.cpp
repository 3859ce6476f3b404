#include <wx/button.h>
#include <wx/config.h>
#include <wx/display.h>
#include <wx/fileconf.h>
#include <wx/textctrl.h>

#include "snap_fixture.h"
#include "snaptools/dict_font_dlg.h"
#include "snaptools/pick_cmd_page.h"
#include "snaptools/snap_clip_wnd.h"
#include "snaptools/x_rect_tracker.h"

using namespace snap_test;

TEST_F(SnapTest, FrameShowsItsPaneAndAFixturePictureInATab) {
    EXPECT_EQ(m_frame->GetTitle().utf8_string(), "抓图工具");
    EXPECT_TRUE(m_frame->IsShown());
    EXPECT_EQ(m_frame->GetSize().x, kSnapFrameWidth);

    std::vector<std::string> captions;
    for (wxButton* button : m_pane->Buttons())
        captions.push_back(button->GetLabel().utf8_string());
    EXPECT_EQ(captions, (std::vector<std::string>{"截图", "加载", "剪裁", "保存", "清空取色板"}));
    ASSERT_EQ(m_pane->Pages()->GetPageCount(), 3u);
    EXPECT_EQ(m_pane->Pages()->GetPageText(0).utf8_string(), "命令面板");
    EXPECT_EQ(m_pane->Pages()->GetPageText(1).utf8_string(), "放大镜");
    EXPECT_EQ(m_pane->Pages()->GetPageText(2).utf8_string(), "制作字库");

    const int first = m_view->TabCounter();
    ASSERT_EQ(m_view->AddImageFile(GridPath()), 0);
    EXPECT_EQ(Caption(0), "截图:" + std::to_string(first));
    const BgrImage& picture = Page(0)->Picture();
    EXPECT_EQ(picture.width, 64);
    EXPECT_EQ(picture.height, 48);
    EXPECT_EQ(PictureColorAt(picture, 0, 0), GridColor(0, 0));
    EXPECT_EQ(PictureColorAt(picture, 63, 47), GridColor(63, 47));
    EXPECT_EQ(PictureColorAt(picture, 64, 0), kInvalidColor);
}

TEST_F(SnapTest, ButtonsAndPagesAreLaidOutDownThePane) {
    const int w = m_pane->GetClientSize().x;
    const auto& buttons = m_pane->Buttons();
    for (size_t i = 0; i < buttons.size(); ++i) {
        wxRect rect = buttons[i]->GetRect();
        EXPECT_EQ(rect.y, 25 * static_cast<int>(i) + 1);
        EXPECT_EQ(rect.height, 23);
        EXPECT_EQ(rect.x, w / 50);
    }
    wxRect list = m_pane->PickList()->GetRect();
    EXPECT_EQ(list.y, 25 * 5 + 5 + 2);
    EXPECT_GE(list.height, m_pane->PickList()->HeightForRows(4));
    EXPECT_LE(list.height, m_pane->PickList()->HeightForRows(kPickRowCount));
    wxRect pages = m_pane->Pages()->GetRect();
    EXPECT_EQ(pages.y, list.GetBottom() + 1 + 5);
    EXPECT_LE(pages.GetBottom() + 1, m_pane->GetClientSize().y);
}

namespace {

// Where a control of the pane lies in the pane's visible inside.
wxRect InPane(CSnapToolBar* pane, wxWindow* control) {
    return wxRect(pane->ScreenToClient(control->GetScreenPosition()), control->GetSize());
}

} // namespace

// The pane's contents fit the window they are given: the pick list takes what is left between
// its smallest (4 rows) and its largest (all 20), and a window too short even for that scrolls
// the pane, so that no control is ever out of reach. A 1366 x 768 screen leaves the frame about
// 738 pixels of height inside its title bar.
TEST_F(SnapTest, ThePaneFitsTheHeightOfItsWindow) {
    const wxSize original = m_frame->GetClientSize();
    wxWindow* copy = wxWindow::FindWindowById(IDC_PICK_COPY, m_pane);
    ASSERT_NE(copy, nullptr);
    // The last control of the command page and of the dictionary page, each on its page.
    const std::pair<int, wxWindow*> lastControls[] = {{0, copy},
                                                      {2, m_pane->DictPage()->PathField()}};
    auto rowsShown = [&] {
        CColorPickCtrl* list = m_pane->PickList();
        const int row = list->HeightForRows(1) - list->HeightForRows(0);
        return (list->GetSize().y - list->HeightForRows(0)) / row;
    };
    // What lies below the pane in the frame keeps its height whatever the frame's.
    auto GapBelowPane = [&] {
        return m_frame->GetClientSize().y - m_frame->ScreenToClient(m_pane->GetScreenPosition()).y -
               m_pane->GetSize().y;
    };
    const int gapBelow = GapBelowPane();
    int rowsBefore = 0;
    for (int height : {400, 738 - 30, 1000 - 60}) {
        SCOPED_TRACE(height);
        m_frame->SetClientSize(original.x, height);
        ASSERT_TRUE(WaitFor([&] { return m_frame->GetClientSize().y == height; }));
        // The pane is laid out to the frame's new height some events after the frame has it.
        ASSERT_TRUE(WaitFor([&] { return GapBelowPane() == gapBelow; })) << GapBelowPane();
        Pump();
        const int paneHeight = m_pane->GetClientSize().y;
        const bool scrolls = height < 700;
        if (scrolls) {
            EXPECT_EQ(rowsShown(), 4);
            EXPECT_GT(m_pane->GetVirtualSize().y, paneHeight);
        } else {
            // The list grows with the window, and nothing needs scrolling.
            EXPECT_GT(rowsShown(), rowsBefore);
            EXPECT_EQ(m_pane->GetVirtualSize().y, paneHeight);
            EXPECT_LE(m_pane->Pages()->GetRect().GetBottom() + 1, paneHeight);
        }
        rowsBefore = rowsShown();
        for (auto [page, control] : lastControls) {
            m_pane->Pages()->SetSelection(page);
            // Scrolled to the end until the control is whole: the scroll range follows the new
            // size some events after the pane has it.
            WaitFor([&] {
                if (scrolls)
                    m_pane->Scroll(0, m_pane->GetVirtualSize().y);
                return control->IsShownOnScreen() &&
                       InPane(m_pane, control).GetBottom() <= m_pane->GetClientSize().y;
            });
            ASSERT_TRUE(control->IsShownOnScreen());
            Pump();
            const wxRect at = InPane(m_pane, control);
            EXPECT_GE(at.y, 0) << page;
            EXPECT_LE(at.GetBottom(), paneHeight) << page;
            m_pane->Scroll(0, 0);
        }
        m_pane->Pages()->SetSelection(0);
    }
    m_frame->SetClientSize(original);
    ASSERT_TRUE(WaitFor([&] { return m_frame->GetClientSize() == original; }));
}

// The frame's size is kept in the profile as it changes and comes back with the next frame,
// never larger than the screen's work area.
TEST_F(SnapTest, TheFrameKeepsItsSizeForTheNextStart) {
    testing_support::TempDir dir;
    wxConfigBase* previous =
        wxConfigBase::Set(new wxFileConfig("snap", wxEmptyString, (dir / "profile.conf").string(),
                                           wxEmptyString, wxCONFIG_USE_LOCAL_FILE));
    const wxRect work = wxDisplay(0u).GetClientArea();
    struct Case {
        wxSize set;    // given to the first frame
        wxSize wanted; // the next frame's inside; 0: the work area bounds the whole frame
    } cases[] = {{{760, 520}, {760, 520}}, {{work.width + 500, work.height + 400}, {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set.x);
        auto* first = new CSnapMainFrame(m_shell, nullptr);
        first->ShowCentered();
        ASSERT_TRUE(WaitFor([&] { return first->IsShownOnScreen(); }));
        first->SetClientSize(c.set);
        ASSERT_TRUE(WaitFor([&] {
            return wxConfigBase::Get()->ReadLong(kSnapFrameWidthKey, 0) == c.set.x &&
                   wxConfigBase::Get()->ReadLong(kSnapFrameHeightKey, 0) == c.set.y;
        }));
        first->Destroy();
        Pump();

        auto* next = new CSnapMainFrame(m_shell, nullptr);
        next->ShowCentered();
        ASSERT_TRUE(WaitFor([&] { return next->IsShownOnScreen(); }));
        if (c.wanted.x > 0) {
            EXPECT_EQ(next->GetClientSize(), c.wanted);
        } else {
            EXPECT_LE(next->GetSize().x, work.width);
            EXPECT_LE(next->GetSize().y, work.height);
        }
        const wxPoint at = next->GetPosition();
        EXPECT_EQ(at.x, work.x + (work.width - next->GetSize().x) / 2);
        next->Destroy();
        Pump();
    }
    delete wxConfigBase::Set(previous);
}

TEST_F(SnapTest, NewTabsTakeTheActivePlaceAndCaptionsCountEveryTab) {
    const int n = m_view->TabCounter();
    ASSERT_EQ(m_view->AddBitmap(PatternPicture(30, 20)), 0);
    m_view->ShowGlyph("33$1$0.0.4$3");
    ASSERT_EQ(m_view->AddBitmap(PatternPicture(10, 10)), 2);
    // Each new tab went in at the active place, pushing the older ones right.
    EXPECT_EQ(Caption(0), "截图:" + std::to_string(n + 2));
    EXPECT_EQ(Caption(1), "文字");
    EXPECT_EQ(Caption(2), "截图:" + std::to_string(n));
    EXPECT_EQ(m_view->Tabs()->GetSelection(), 0);
    EXPECT_NE(dynamic_cast<CFontView*>(m_view->Tabs()->GetPage(1)), nullptr);

    // Another glyph reuses the glyph tab and activates it; its scroll range follows the glyph.
    m_view->ShowGlyph("ffff$1$0.0.16$4");
    EXPECT_EQ(m_view->Tabs()->GetPageCount(), 3u);
    EXPECT_EQ(m_view->Tabs()->GetSelection(), 1);
    EXPECT_EQ(Page(1)->Picture().width, 4 * 5);
    EXPECT_EQ(Page(1)->GetVirtualSize().x, std::max(4 * 5, Page(1)->GetClientSize().x));
    // A picture that does not load gives no tab, but uses its number, and says why.
    EXPECT_EQ(m_view->AddImageFile("/nonexistent/x.png"), -1);
    EXPECT_EQ(m_view->Tabs()->GetPageCount(), 3u);
    EXPECT_EQ(m_view->TabCounter(), n + 4);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"无法读取图片文件:\n/nonexistent/x.png"});
}

TEST_F(SnapTest, ClosingAViewRemovesItsOwnTab) {
    m_view->AddBitmap(PatternPicture(10, 10));
    m_view->AddBitmap(PatternPicture(11, 11));
    m_view->AddBitmap(PatternPicture(12, 12));
    // Close the inactive last tab: the active one stays.
    CSnapPictureView* last = Page(2);
    ASSERT_EQ(last->Picture().width, 10);
    last->Close();
    Pump();
    ASSERT_EQ(m_view->Tabs()->GetPageCount(), 2u);
    EXPECT_EQ(Page(0)->Picture().width, 12);
    EXPECT_EQ(Page(1)->Picture().width, 11);
}

TEST_F(SnapTest, ClosingHidesTheFrameAndReopeningKeepsTabsAndPicks) {
    m_view->AddBitmap(PatternPicture(10, 10));
    m_pane->PickList()->SetPoint(4, 1, 2, 0x123456);
    m_frame->Close();
    Pump();
    EXPECT_FALSE(m_frame->IsShown());
    EXPECT_EQ(Snapshots().Frame(), m_frame);
    EXPECT_EQ(Snapshots().Open(m_shell, nullptr), m_frame);
    EXPECT_TRUE(m_frame->IsShown());
    EXPECT_EQ(m_view->Tabs()->GetPageCount(), 1u);
    EXPECT_EQ(Cell(4, kPickColumnColor), "123456");
    // Centred in the work area.
    wxRect work = wxDisplay(0u).GetClientArea();
    wxPoint at = m_frame->GetPosition();
    EXPECT_EQ(at.x, work.x + (work.width - m_frame->GetSize().x) / 2);
}

TEST_F(SnapTest, PanePutsAPickedPixelIntoItsRowOnly) {
    m_pane->OnPickPixel(3, 7, 9, 0xABCDEF);
    EXPECT_EQ(Cell(3, kPickColumnPosition), "7,9");
    EXPECT_EQ(Cell(3, kPickColumnColor), "ABCDEF");
    EXPECT_EQ(m_pane->PickList()->Model().Row(3).color, 0xABCDEFu);
    // Rows outside the list are ignored.
    m_pane->OnPickPixel(20, 1, 1, 0x111111);
    for (int row = 0; row < kPickRowCount; ++row)
        EXPECT_NE(Cell(row, kPickColumnColor), "111111");
}

TEST_F(SnapTest, SaveAppendsPngAndChoosesTheFormatByTheExtensionInAnyCase) {
    testing_support::TempDir dir;
    SetFileChooser([](wxWindow*, bool save) {
        EXPECT_TRUE(save);
        return std::string();
    });
    m_pane->OnSaveSnap(); // no tab: nothing happens
    EXPECT_TRUE(Boxes().empty());

    m_view->AddBitmap(PatternPicture(9, 7));
    struct Case {
        std::string name;
        std::string written;
        std::string magic;
    };
    for (const Case& c : {Case{"shot", "shot.png", "\x89PNG"}, Case{"a.bmp", "a.bmp", "BM"},
                          Case{"b.PNG", "b.PNG", "\x89PNG"}, Case{"c.png", "c.png", "\x89PNG"},
                          Case{"d.Jpg", "d.Jpg", "\xFF\xD8\xFF"}, Case{"e.txt", "e.txt", "BM"}}) {
        std::string path = (dir / c.name).string();
        SetFileChooser([path](wxWindow*, bool) { return path; });
        m_pane->OnSaveSnap();
        std::string bytes = testing_support::ReadFileBytes(dir / c.written);
        EXPECT_EQ(bytes.substr(0, c.magic.size()), c.magic) << c.name;
    }
    EXPECT_EQ(Boxes(), std::vector<std::string>(6, "保存成功"));
    // The saved picture loads back with its pixels.
    BgrImage back;
    ASSERT_TRUE(LoadPictureFile((dir / "shot.png").string(), &back));
    EXPECT_EQ(back.width, 9);
    EXPECT_EQ(PictureColorAt(back, 8, 6), PatternColor(8, 6));

    m_shell.dialogs.ClearBoxes();
    SetFileChooser([](wxWindow*, bool) { return std::string("/nonexistent/d/x.png"); });
    m_pane->OnSaveSnap();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"保存失败"});
    // The glyph tab is no screenshot: nothing is saved.
    m_shell.dialogs.ClearBoxes();
    m_view->ShowGlyph("33$1$0.0.4$3");
    m_pane->OnSaveSnap();
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SnapTest, LoadOpensTheChosenPicture) {
    SetFileChooser([](wxWindow*, bool save) {
        EXPECT_FALSE(save);
        return GridPath();
    });
    m_pane->OnLoadImage();
    ASSERT_EQ(m_view->Tabs()->GetPageCount(), 1u);
    EXPECT_EQ(Page(0)->Picture().width, 64);
    SetFileChooser([](wxWindow*, bool) { return std::string(); });
    m_pane->OnLoadImage();
    EXPECT_EQ(m_view->Tabs()->GetPageCount(), 1u);
}

TEST_F(SnapTest, RangeNeedsAScreenshotTab) {
    m_pane->CmdPage()->OnChooseRange(); // "选取范围" asks the frame, which relays to the pane
    Pump();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"请先截图,然后再划范围"});
    m_view->ShowGlyph("33$1$0.0.4$3");
    m_pane->CmdPage()->OnChooseRange();
    Pump();
    EXPECT_EQ(Boxes().size(), 2u);

    // With a screenshot tab active the range selection starts over it.
    m_view->AddBitmap(PatternPicture(50, 50));
    m_pane->CmdPage()->OnChooseRange();
    Pump();
    EXPECT_EQ(Boxes().size(), 2u);
    CSnapCipWnd* clip = m_pane->ClipWindow();
    EXPECT_TRUE(clip->IsShown());
    EXPECT_EQ(clip->Mode(), kClipRange);
    clip->OnCancel();
    EXPECT_FALSE(clip->IsShown());
}

TEST_F(SnapTest, ChosenRangeGoesToTheCommandPageInImageCoordinates) {
    m_view->AddBitmap(PatternPicture(2000, 1500));
    CSnapPictureView* shot = Page(0);
    shot->Scroll(100, 50);
    wxPoint origin = shot->ClientToScreen(wxPoint(0, 0));
    TrackRect rect{origin.x + 10, origin.y + 20, origin.x + 110, origin.y + 70};
    m_pane->OnClipRange(rect);
    EXPECT_EQ(m_pane->CmdPage()->RangeText()->GetValue().utf8_string(), "110,70,210,120");
}

TEST_F(SnapTest, FailedFetchReportsTheFailure) {
    m_pane->OnSnapFetched(false, nullptr);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"截图失败，请重试"});
    EXPECT_EQ(m_view->Tabs()->GetPageCount(), 0u);
}
