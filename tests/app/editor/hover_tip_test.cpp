// The hover tip of a code view as the author sees it: a tip with a border, gone as soon as the
// editor loses the focus or a dialog opens over it.

#include <cstdlib>
#include <functional>
#include <string>

#include <gtk/gtk.h>

#include "editor/hover_tip.h"
#include "editor/hover_tip_label.h"
#include "editor_fixture.h"
#include "screen_shot.h"
#include "tests/support/keyboard.h"

using editor_test::EditorTest;
using editor_test::PumpUntil;
using editor_test::TextOf;
using testing_support::Keyboard;

namespace {

bool Near(const unsigned char* rgb, const wxColour& colour) {
    return std::abs(rgb[0] - colour.Red()) <= 8 && std::abs(rgb[1] - colour.Green()) <= 8 &&
           std::abs(rgb[2] - colour.Blue()) <= 8;
}

// True when the screen shows the popup with a line of the border colour all round and the tip's
// ground just inside it.
bool ShowsBorder(wxWindow* popup, const wxColour& ground) {
    if (!popup || !popup->IsShownOnScreen())
        return false;
    const wxRect rect = popup->GetScreenRect();
    const wxImage image = screen_shot::Grab(rect);
    if (!image.IsOk() || rect.width < 4 || rect.height < 4)
        return false;
    const int w = image.GetWidth(), h = image.GetHeight();
    auto at = [&](int x, int y) { return image.GetData() + 3 * (y * w + x); };
    for (int x = 0; x < w; ++x)
        if (!Near(at(x, 0), kPopupBorderColour) || !Near(at(x, h - 1), kPopupBorderColour))
            return false;
    for (int y = 0; y < h; ++y)
        if (!Near(at(0, y), kPopupBorderColour) || !Near(at(w - 1, y), kPopupBorderColour))
            return false;
    return Near(at(1, 1), ground) && Near(at(w - 2, h - 2), ground);
}

// The window of ours or GTK's that is up over the main window: a mapped top-level window (not
// a popup) standing for it.
GtkWindow* DialogOver(wxWindow* frame) {
    GtkWindow* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it; it = it->next) {
        GtkWindow* window = GTK_WINDOW(it->data);
        if (gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL &&
            gtk_widget_get_mapped(GTK_WIDGET(window)) &&
            gtk_window_get_transient_for(window) == GTK_WINDOW(frame->GetHandle()))
            found = window;
    }
    g_list_free(windows);
    return found;
}

// Closes a dialog whatever kind it is: ours end (or close) as wx windows, GTK's get Cancel.
void Dismiss(GtkWindow* window) {
    for (wxWindow* top : wxTopLevelWindows)
        if (top->GetHandle() == GTK_WIDGET(window)) {
            auto* dialog = wxDynamicCast(top, wxDialog);
            if (dialog && dialog->IsModal())
                dialog->EndModal(wxID_CANCEL);
            else
                top->Close();
            return;
        }
    if (GTK_IS_DIALOG(window))
        gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_CANCEL);
}

// Watches, from inside whatever loop runs (a modal dialog's, GTK's print dialog's), for a dialog
// over the main window; once one is up, waits up to a limit for the condition, notes whether
// it held and closes the dialog.
struct DialogWatch {
    wxWindow* frame = nullptr;
    std::function<bool()> condition;
    gint64 deadline = 0;
    bool seen = false;
    bool held = false;
    bool done = false; // the poll has ended

    static gboolean Poll(gpointer data) {
        auto* watch = static_cast<DialogWatch*>(data);
        GtkWindow* dialog = DialogOver(watch->frame);
        if (!dialog)
            return G_SOURCE_CONTINUE;
        if (!watch->seen) {
            watch->seen = true;
            watch->deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
        }
        watch->held = watch->condition();
        if (!watch->held && g_get_monotonic_time() < watch->deadline)
            return G_SOURCE_CONTINUE;
        Dismiss(dialog);
        watch->done = true;
        return G_SOURCE_REMOVE;
    }
};

class HoverTipTest : public EditorTest {
protected:
    // A Lua view with a library function near its top-left corner, focused.
    CvemtView* ScriptWithTap() {
        CvemtView* view = OpenBytes("hover.lua", "x = tap(1, 2)\r\n");
        if (view)
            Focus(view->GetEditor());
        return view;
    }
    // Rests the mouse on "tap" until its tip shows.
    bool RestOnTap(CvemtView* view) {
        CScintillaCtrl* e = view->GetEditor();
        const int at = static_cast<int>(TextOf(e).find("tap")) + 1;
        const wxPoint over = e->ClientToScreen(e->PointFromPosition(at) + wxPoint(2, 5));
        m_sim.MouseMove(over - wxPoint(1, 0));
        m_sim.MouseMove(over);
        return PumpUntil([&] { return view->GetHoverTip()->IsTipShown(); }, 10000);
    }

    Keyboard m_keyboard;
};

} // namespace

TEST_F(HoverTipTest, TheTipHasABorder) {
    CvemtView* view = ScriptWithTap();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(RestOnTap(view));
    CTipPopup* popup = view->GetHoverTip()->GetPopup();
    EXPECT_TRUE(
        PumpUntil([&] { return ShowsBorder(popup, popup->GetTipLabel()->GetBkColor()); }, 10000));
}

TEST_F(HoverTipTest, TheTipGoesWhenTheEditorLosesTheFocusOrADialogOpens) {
    CvemtView* view = ScriptWithTap();
    ASSERT_NE(view, nullptr);
    CHoverTip* tip = view->GetHoverTip();
    struct Case {
        const char* name;
        int key; // with Ctrl
    };
    const Case cases[] = {
        {"find dialog (the focus leaves)", 'F'},
        {"go-to-line dialog (modal)", 'G'},
        {"print dialog (GTK's own)", 'P'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Focus(view->GetEditor());
        ASSERT_TRUE(RestOnTap(view));
        DialogWatch watch;
        watch.frame = m_frame;
        watch.condition = [tip] { return !tip->IsTipShown(); };
        const guint poll = g_timeout_add(20, &DialogWatch::Poll, &watch);
        m_keyboard.Press(c.key, wxMOD_CONTROL);
        PumpUntil([&] { return watch.done && !DialogOver(m_frame); }, 60000);
        if (!watch.done)
            g_source_remove(poll);
        ASSERT_TRUE(watch.seen);
        EXPECT_TRUE(watch.held) << "the tip stayed over the dialog";
    }
}
