#include "tests/support/event_pump.h"

#include <memory>
#include <vector>

#include <gtk/gtk.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

namespace testing_support {

namespace {

// Until nothing is left in the X server's queue for the program nor in the program's own.
bool PumpUntilQueuesEmpty(int timeoutMs) {
    return PumpUntil(
        [] {
            wxGetMousePosition(); // asks the server: what it sent before the answer is queued
            wxEventLoopBase* loop = wxEventLoopBase::GetActive();
            return !(loop && loop->Pending()) && !wxTheApp->HasPendingEvents();
        },
        timeoutMs);
}

// A shown top-level window's frame clock, asked for a paint; painted once it has run one (or
// the window has gone or been hidden meanwhile).
struct PaintWatch {
    wxWeakRef<wxWindow> window;
    GdkFrameClock* clock = nullptr;
    gulong handler = 0;
    bool painted = false;

    bool Done() const {
        return painted || !window || !gtk_widget_get_mapped(window->GetHandle());
    }
    static void OnAfterPaint(GdkFrameClock*, gpointer self) {
        static_cast<PaintWatch*>(self)->painted = true;
    }
};

bool PumpUntilPainted(int timeoutMs) {
    std::vector<std::unique_ptr<PaintWatch>> watches;
    for (wxWindow* window : wxTopLevelWindows) {
        GtkWidget* widget = window->GetHandle();
        if (!window->IsShown() || !widget || !gtk_widget_get_mapped(widget))
            continue;
        GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
        if (!clock)
            continue;
        auto watch = std::make_unique<PaintWatch>();
        watch->window = window;
        watch->clock = GDK_FRAME_CLOCK(g_object_ref(clock));
        watch->handler = g_signal_connect(clock, "after-paint",
                                          G_CALLBACK(&PaintWatch::OnAfterPaint), watch.get());
        gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
        watches.push_back(std::move(watch));
    }
    const bool painted = PumpUntil(
        [&] {
            for (const auto& watch : watches)
                if (!watch->Done())
                    return false;
            return true;
        },
        timeoutMs);
    for (const auto& watch : watches) {
        g_signal_handler_disconnect(watch->clock, watch->handler);
        g_object_unref(watch->clock);
    }
    return painted;
}

} // namespace

bool PumpUntilQuiet(int timeoutMs) {
    return PumpUntilQueuesEmpty(timeoutMs) && PumpUntilPainted(timeoutMs) &&
           PumpUntilQueuesEmpty(timeoutMs);
}

} // namespace testing_support
