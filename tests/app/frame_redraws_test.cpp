// The main frame's own redraws stay off the hot path: opening a document does not lay the docking
// frame out and repaint it, nor repaint the panes beside the documents, a changed status text
// waits for the next paint, and the docking captions are drawn from a background made once per
// size and colours.

#include <fstream>
#include <functional>
#include <memory>

#include <wx/aui/framemanager.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/statusbr.h>

#include "app/dock_art.h"
#include "project/file_view.h"
#include "shell_fixture.h"

using shell_test::PumpUntilQuiet;
using shell_test::PumpUntil;
using shell_test::ShellTest;

namespace {

// In front of every other handler of the frame: counts the docking manager's renders that are not
// an ordinary paint (the manager offers each render to the frame's handlers first): those made
// while a size event of the frame is handled, and those drawn outside a paint.
class FrameWatch : public wxEvtHandler {
public:
    explicit FrameWatch(wxWindow* frame) : m_frame(frame) {
        Bind(wxEVT_AUI_RENDER, [this](wxAuiManagerEvent& event) {
            if (m_sizing > 0 || !wxDynamicCast(event.GetDC(), wxPaintDC))
                ++immediateRenders;
            event.Skip();
        });
        frame->PushEventHandler(this);
    }
    ~FrameWatch() override { m_frame->RemoveEventHandler(this); }
    bool ProcessEvent(wxEvent& event) override {
        const bool sizing = event.GetEventType() == wxEVT_SIZE;
        m_sizing += sizing;
        bool handled = wxEvtHandler::ProcessEvent(event);
        m_sizing -= sizing;
        return handled;
    }
    int immediateRenders = 0;

private:
    wxWindow* m_frame;
    int m_sizing = 0;
};

wxColour PixelAt(const wxBitmap& bitmap, int x, int y) {
    wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

} // namespace

TEST_F(ShellTest, OpeningDocumentsNeitherLaysOutNorRepaintsTheDockingFrame) {
    ASSERT_TRUE(PumpUntil([&] { return m_frame->IsShownOnScreen(); }));
    ASSERT_TRUE(PumpUntilQuiet()); // the first layout and paints of the start
    const std::string script = (m_temp / "a.lua").string();
    std::ofstream(script) << "print('a')\n";
    const std::string other = (m_temp / "b.lua").string();
    std::ofstream(other) << "print('b')\n";
    FrameWatch watch(m_frame);
    // The explorer beside the documents shows nothing new: none of its windows paints.
    auto explorerPaints = std::make_shared<int>(0);
    std::function<void(wxWindow*)> count = [&](wxWindow* window) {
        window->Bind(wxEVT_PAINT, [explorerPaints](wxPaintEvent& event) {
            ++*explorerPaints;
            event.Skip();
        });
        for (wxWindow* child : window->GetChildren())
            count(child);
    };
    count(m_frame->GetFileView());
    for (const std::string& path : {script, other}) {
        ASSERT_EQ(m_frame->OpenDocumentAtLine(path, 0, kDocScript), 1) << path;
        ASSERT_TRUE(PumpUntil([&] {
            wxView* view = GetActiveView();
            return view && view->GetDocument()->GetFilename().utf8_string() == path;
        }));
        ASSERT_TRUE(PumpUntilQuiet());
    }
    EXPECT_EQ(watch.immediateRenders, 0);
    EXPECT_EQ(*explorerPaints, 0);
}

TEST_F(ShellTest, StatusTextShowsWithTheNextPaintNotAtOnce) {
    wxStatusBar* status = m_frame->GetStatusBar();
    ASSERT_NE(status, nullptr);
    int paints = 0;
    status->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        ++paints;
        event.Skip();
    });
    ASSERT_TRUE(PumpUntil([&] { return status->IsShownOnScreen(); }));
    ASSERT_TRUE(PumpUntilQuiet()); // the paints of the start
    for (const char* text : {"一", "二"}) {
        int before = paints;
        status->SetStatusText(wxString::FromUTF8(text), 0);
        EXPECT_EQ(paints, before) << text; // no paint inside the call
        EXPECT_TRUE(PumpUntil([&] { return paints > before; })) << text;
        EXPECT_EQ(status->GetStatusText(0).utf8_string(), text);
    }
}

TEST(DockArtTest, CaptionBackgroundRunsFromStartToEndColourAndFollowsColourChanges) {
    struct Case {
        int gradient;
        wxColour from, to;
        wxSize size;
        // The pixels holding the start and the end colour.
        wxPoint start, end;
    };
    const Case cases[] = {
        {wxAUI_GRADIENT_VERTICAL, *wxRED, *wxBLUE, {120, 20}, {60, 0}, {60, 19}},
        {wxAUI_GRADIENT_HORIZONTAL, *wxGREEN, *wxBLACK, {120, 20}, {0, 10}, {119, 10}},
        {wxAUI_GRADIENT_NONE, *wxWHITE, *wxBLUE, {40, 18}, {0, 0}, {39, 17}},
    };
    for (const Case& c : cases) {
        CDockArt art;
        art.SetMetric(wxAUI_DOCKART_GRADIENT_TYPE, c.gradient);
        art.SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR, c.from);
        art.SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_GRADIENT_COLOUR, c.to);
        const wxBitmap& made = art.CaptionBackground(c.size, true);
        ASSERT_EQ(made.GetSize(), c.size);
        EXPECT_EQ(PixelAt(made, c.start.x, c.start.y), c.from) << c.gradient;
        wxColour end = c.gradient == wxAUI_GRADIENT_NONE ? c.from : c.to;
        EXPECT_EQ(PixelAt(made, c.end.x, c.end.y), end) << c.gradient;
        // Drawn once per size: the same background comes back.
        EXPECT_EQ(&art.CaptionBackground(c.size, true), &made);
        EXPECT_EQ(art.CachedCaptions(), 1u);
        // A new colour is drawn anew.
        art.SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR, *wxCYAN);
        EXPECT_EQ(PixelAt(art.CaptionBackground(c.size, true), c.start.x, c.start.y), *wxCYAN)
            << c.gradient;
    }
}
