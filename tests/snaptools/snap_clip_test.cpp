#include <wx/frame.h>
#include <wx/settings.h>

#include <memory>

#include <wx/uiaction.h>

#include "snap_fixture.h"
#include "snaptools/snap_clip_wnd.h"
#include "snaptools/x_rect_tracker.h"
#include "tests/support/event_pump.h"
#include "tests/support/mouse_click.h"
#include "tests/support/window_manager.h"

using namespace snap_test;

namespace {

// Records what the clip window hands its owner.
struct RecordingOwner : IClipOwner {
    std::vector<std::string> results; // "range" or "bitmap", in order
    TrackRect range;
    BgrImage clip;
    void OnClipRange(const TrackRect& rect) override {
        results.push_back("range");
        range = rect;
    }
    void OnClipBitmap(BgrImage* picture) override {
        results.push_back("bitmap");
        if (picture)
            clip = std::move(*picture);
    }
};

wxSize Screen() {
    return wxSize(wxSystemSettings::GetMetric(wxSYS_SCREEN_X),
                  wxSystemSettings::GetMetric(wxSYS_SCREEN_Y));
}

CXRectTracker Tracker(TrackRect rect) {
    CXRectTracker tracker;
    tracker.m_rect = rect;
    return tracker;
}

} // namespace

TEST(RectTracker, HandlesSitOutsideTheNormalisedRectangle) {
    CXRectTracker tracker = Tracker({100, 100, 300, 250});
    EXPECT_EQ(tracker.GetHandleSize(), 4);
    EXPECT_EQ(tracker.GetHandleMask(), 0xFFu);
    // Inflated by the handle size: handles lie just outside the one-pixel frame.
    EXPECT_EQ(tracker.GetHandleRect(kHitTopLeft), (TrackRect{96, 96, 100, 100}));
    EXPECT_EQ(tracker.GetHandleRect(kHitBottomRight), (TrackRect{300, 250, 304, 254}));
    EXPECT_EQ(tracker.GetHandleRect(kHitTop), (TrackRect{198, 96, 202, 100}));
    EXPECT_EQ(tracker.GetHandleRect(kHitRight), (TrackRect{300, 173, 304, 177}));
    EXPECT_EQ(tracker.HitTestHandles({97, 97}), kHitTopLeft);
    EXPECT_EQ(tracker.HitTestHandles({200, 98}), kHitTop);
    EXPECT_EQ(tracker.HitTestHandles({150, 150}), kHitMiddle);
    EXPECT_EQ(tracker.HitTestHandles({50, 50}), kHitNothing);

    // An inverted rectangle draws its handles at the normalised corners and the handle drawn at
    // the top-left drags the edges that are there.
    CXRectTracker inverted = Tracker({300, 300, 100, 100});
    EXPECT_EQ(inverted.GetHandleRect(kHitBottomRight), (TrackRect{96, 96, 100, 100}));
    EXPECT_EQ(inverted.HitTestHandles({97, 97}), kHitBottomRight);
    ASSERT_TRUE(inverted.BeginTrack(kHitBottomRight, {98, 98}));
    inverted.TrackStep({60, 70}, false);
    EXPECT_EQ(inverted.m_rect, (TrackRect{300, 300, 62, 72}));
    EXPECT_TRUE(inverted.EndTrack());

    // Small rectangles get small handles and only the corners.
    CXRectTracker small = Tracker({0, 0, 6, 20});
    EXPECT_EQ(small.GetHandleSize(), 3);
    EXPECT_EQ(small.GetHandleMask(), 0x0Fu | 0xA0u);
    TrackCursor cursor;
    ASSERT_TRUE(tracker.CursorAt({97, 97}, &cursor));
    EXPECT_EQ(cursor, kCursorSizeNWSE);
    ASSERT_TRUE(tracker.CursorAt({302, 175}, &cursor));
    EXPECT_EQ(cursor, kCursorSizeWE);
}

TEST(RectTracker, RubberBandKeepsTheMinimumSizeInTheDragsDirection) {
    struct Case {
        TrackPoint to;
        TrackRect expected;
    };
    for (const Case& c :
         {Case{{102, 101}, {100, 100, 108, 108}}, Case{{97, 99}, {100, 100, 92, 92}},
          Case{{150, 130}, {100, 100, 150, 130}}}) {
        CXRectTracker tracker = Tracker({100, 100, 100, 100});
        ASSERT_TRUE(tracker.BeginTrack(kHitBottomRight, {100, 100}));
        EXPECT_FALSE(tracker.BeginTrack(kHitMiddle, {100, 100})); // one drag at a time
        tracker.TrackStep(c.to, false);
        EXPECT_EQ(tracker.m_rect, c.expected) << c.to.x;
        tracker.CancelTrack();
        EXPECT_EQ(tracker.m_rect, (TrackRect{100, 100, 100, 100}));
    }
}

TEST(RectTracker, MovesStayInsideTheBoundsAndUnmovedDragsRestore) {
    CXRectTracker tracker = Tracker({100, 100, 200, 150});
    tracker.m_bounds = {0, 0, 800, 600};
    TrackPoint sink;
    tracker.m_pointSink = &sink;
    ASSERT_TRUE(tracker.BeginTrack(kHitMiddle, {150, 120}));
    tracker.TrackStep({800, 120}, false);
    EXPECT_EQ(sink.x, 800);
    EXPECT_EQ(tracker.m_rect, (TrackRect{700, 100, 800, 150}));
    tracker.TrackStep({10, -40}, false);
    EXPECT_EQ(tracker.m_rect, (TrackRect{0, 0, 100, 50}));
    EXPECT_TRUE(tracker.TrackStep({10, 700}, true));
    EXPECT_EQ(tracker.m_rect, (TrackRect{0, 550, 100, 600}));
    EXPECT_FALSE(tracker.IsTracking());

    // A press and release without a move leaves the rectangle as it was.
    CXRectTracker still = Tracker({10, 10, 50, 50});
    ASSERT_TRUE(still.BeginTrack(kHitRight, {52, 30}));
    still.TrackStep({52, 30}, true);
    EXPECT_EQ(still.m_rect, (TrackRect{10, 10, 50, 50}));
}

class ClipTest : public SnapTest {
protected:
    void SetUp() override {
        SnapTest::SetUp();
        m_clip = new CSnapCipWnd;
        ASSERT_TRUE(m_clip->Create(&m_owner));
    }
    void TearDown() override {
        m_clip->Destroy();
        SnapTest::TearDown();
    }
    // Puts the grid picture on the screen and starts the clip window in `mode` once its frozen
    // copy holds the picture (the server shows it in its own time); the picture's top left.
    wxPoint StartOverGrid(int mode) {
        EXPECT_EQ(m_view->AddImageFile(GridPath()), 0);
        CSnapPictureView* shot = Page(0);
        const wxPoint at = shot->ClientToScreen(wxPoint(0, 0));
        auto pictureFrozen = [&] {
            shot->Refresh();
            shot->Update();
            m_clip->Start(TrackRect(), mode);
            const wxImage& frozen = m_clip->Frozen();
            if (frozen.GetRed(at.x + 10, at.y + 10) == 40 &&
                frozen.GetGreen(at.x + 10, at.y + 10) == 50)
                return true;
            m_clip->OnCancel();
            return false;
        };
        EXPECT_TRUE(WaitFor(pictureFrozen, 10));
        return at;
    }
    CSnapCipWnd* m_clip = nullptr;
    RecordingOwner m_owner;
};

TEST_F(ClipTest, FirstPressSelectsTheWholeScreenAndADoubleClickHandsItOver) {
    m_clip->Start(TrackRect(), kClipRange);
    EXPECT_TRUE(m_clip->IsShown());
    EXPECT_TRUE(m_clip->Selection().IsNull());
    m_clip->OnPress({40, 40});
    m_clip->OnRelease({40, 40});
    EXPECT_EQ(m_clip->Selection(), (TrackRect{0, 0, Screen().x, Screen().y}));
    m_clip->OnDoubleClick();
    EXPECT_FALSE(m_clip->IsShown());
    ASSERT_EQ(m_owner.results, std::vector<std::string>{"range"});
    EXPECT_EQ(m_owner.range, (TrackRect{0, 0, Screen().x, Screen().y}));
}

TEST_F(ClipTest, DraggedRectangleIsClippedFromTheFrozenScreen) {
    // Something known on the screen: the fixture picture in a tab of the snapshot frame.
    const wxPoint at = StartOverGrid(kClipCapture);
    ASSERT_FALSE(HasFailure());

    m_clip->OnPress(at);
    m_clip->OnMove(at + wxPoint(40, 30), true);
    m_clip->OnRelease(at + wxPoint(40, 30));
    EXPECT_EQ(m_clip->Selection(), (TrackRect{at.x, at.y, at.x + 40, at.y + 30}));
    m_clip->Compose();
    EXPECT_EQ(m_clip->InfoBox(), wxRect(at.x, at.y - 92, 72, 72));
    m_clip->OnDoubleClick();
    ASSERT_EQ(m_owner.results, std::vector<std::string>{"bitmap"});
    ASSERT_EQ(m_owner.clip.width, 40);
    ASSERT_EQ(m_owner.clip.height, 30);
    // The pixels are the picture's, undimmed.
    for (auto [x, y] : {std::pair{0, 0}, {39, 29}, {17, 23}})
        EXPECT_EQ(PictureColorAt(m_owner.clip, x, y), GridColor(x, y)) << x << "," << y;
}

// The information box names the picture's own colour under the pointer, wherever the pointer
// is: inside the selection, in the dimmed rest of the screen, under the box's own shade.
TEST_F(ClipTest, TheColourShownIsThePicturesPixel) {
    const wxPoint at = StartOverGrid(kClipRange);
    ASSERT_FALSE(HasFailure());
    m_clip->OnPress(at + wxPoint(20, 20));
    m_clip->OnMove(at + wxPoint(40, 40), true);
    m_clip->OnRelease(at + wxPoint(40, 40));
    struct Case {
        const char* name;
        wxPoint pixel; // in the picture
    };
    const Case cases[] = {
        {"inside the selection", {30, 30}},
        {"dimmed, left of the selection", {5, 30}},
        {"dimmed, below the selection", {50, 45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_clip->OnMove(at + c.pixel, false);
        m_clip->Compose();
        const uint32_t colour = GridColor(c.pixel.x, c.pixel.y);
        EXPECT_EQ(m_clip->ColourText().utf8_string(), "当前RGB:(" + std::to_string(colour & 0xFF) +
                                                          "," +
                                                          std::to_string((colour >> 8) & 0xFF) +
                                                          "," + std::to_string(colour >> 16) + ")");
    }
    m_clip->OnCancel();
}

TEST_F(ClipTest, InvertedDragIsNormalisedAndTheRightButtonCancels) {
    m_clip->Start(TrackRect(), kClipRange);
    m_clip->OnPress({300, 300});
    m_clip->OnMove({100, 100}, true);
    m_clip->OnRelease({100, 100});
    EXPECT_EQ(m_clip->Selection(), (TrackRect{300, 300, 100, 100}));
    m_clip->OnDoubleClick();
    EXPECT_EQ(m_owner.range, (TrackRect{100, 100, 300, 300}));

    m_owner.results.clear();
    m_clip->Start(TrackRect(), kClipCapture);
    m_clip->OnPress({10, 10});
    m_clip->OnMove({50, 50}, true);
    m_clip->OnCancel(); // during the drag: the drag is undone
    EXPECT_TRUE(m_clip->IsShown());
    m_clip->OnRelease({50, 50});
    m_clip->OnCancel();
    EXPECT_FALSE(m_clip->IsShown());
    EXPECT_TRUE(m_owner.results.empty());
    // The next start begins without a selection.
    m_clip->Start(TrackRect(), kClipCapture);
    EXPECT_TRUE(m_clip->Selection().IsNull());
    m_clip->OnCancel();
}

// Esc from the keyboard leaves the screen clip at once, before a selection and in the middle of a
// drag alike, and hands nothing over; with and without a window manager. The clip is started as a
// user starts it, with a click on the pane's "剪裁".
TEST_F(SnapTest, EscLeavesTheScreenClipWithoutAResult) {
    using testing_support::PumpUntil;
    CSnapCipWnd* clip = m_pane->ClipWindow();
    ASSERT_NE(clip, nullptr);
    wxWindow* button = wxWindow::FindWindowById(ID_SNAP_CLIP, m_pane);
    ASSERT_NE(button, nullptr);
    SetFileChooser([](wxWindow*, bool) { return std::string(); }); // a click gone astray
    std::unique_ptr<testing_support::WindowManager> manager;
    for (bool withManager : {false, true}) {
        SCOPED_TRACE(withManager ? "openbox" : "no window manager");
        if (withManager) {
            manager = std::make_unique<testing_support::WindowManager>();
            ASSERT_TRUE(manager->Started());
            ASSERT_TRUE(PumpUntil(&testing_support::WindowManager::Running, 30000));
            ASSERT_TRUE(PumpUntil([&] { return testing_support::IsManaged(m_frame); }, 30000));
        }
        for (bool dragging : {false, true}) {
            SCOPED_TRACE(dragging ? "during a drag" : "before a selection");
            m_frame->Raise();
            // Where the button is once the window manager has placed the frame.
            ASSERT_TRUE(testing_support::PumpUntilQuiet());
            ASSERT_TRUE(button->IsShownOnScreen());
            testing_support::ClickOnScreen(button);
            ASSERT_TRUE(PumpUntil(
                [&] {
                    wxWindow* focus = wxWindow::FindFocus();
                    if (clip->IsActive() && focus && wxGetTopLevelParent(focus) == clip)
                        return true;
                    // Without a window manager the test gives the shown window the keyboard, as
                    // one would.
                    if (!withManager && clip->IsShownOnScreen())
                        clip->Raise();
                    return false;
                },
                10000));
            wxUIActionSimulator sim;
            if (dragging) {
                sim.MouseMove(100, 100);
                sim.MouseDown();
                sim.MouseMove(200, 150);
                ASSERT_TRUE(PumpUntil([&] { return clip->Selection().Width() > 50; }, 10000));
            }
            // The window goes at the key's press, so its release reaches no window to wait for.
            sim.KeyDown(WXK_ESCAPE);
            sim.KeyUp(WXK_ESCAPE);
            EXPECT_TRUE(PumpUntil([&] { return !clip->IsShown(); }));
            if (dragging)
                sim.MouseUp();
            EXPECT_TRUE(testing_support::PumpUntilQuiet());
            EXPECT_EQ(m_view->Tabs()->GetPageCount(), 0u);
        }
    }
}

TEST_F(ClipTest, RangeModeKeepsThePointerInsideItsRectangle) {
    m_clip->Start({200, 150, 400, 300}, kClipRange);
    m_clip->OnPress({10, 10}); // taken at (200, 150)
    m_clip->OnMove({600, 500}, true);
    m_clip->OnRelease({600, 500});
    m_clip->OnDoubleClick();
    EXPECT_EQ(m_owner.range, (TrackRect{200, 150, 399, 299}));
}

TEST_F(ClipTest, PaneClipOpensTheClipAsANewTab) {
    CSnapCipWnd* clip = m_pane->ClipWindow();
    ASSERT_NE(clip, nullptr);
    m_pane->OnClip();
    EXPECT_EQ(clip->Mode(), kClipCapture);
    clip->OnPress({5, 5});
    clip->OnMove({45, 35}, true);
    clip->OnRelease({45, 35});
    clip->OnDoubleClick();
    ASSERT_EQ(m_view->Tabs()->GetPageCount(), 1u);
    EXPECT_EQ(Page(0)->Picture().width, 40);
    EXPECT_EQ(Page(0)->Picture().height, 30);
    // A selection without width gives no tab.
    m_pane->OnClip();
    clip->OnPress({5, 5});
    clip->OnCancel();
    EXPECT_EQ(m_view->Tabs()->GetPageCount(), 1u);
}
