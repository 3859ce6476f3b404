// The editor's caret blinks as the desktop's GTK settings say, and not at all when they say so.

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <wx/frame.h>

#include "editor/caret_blink.h"
#include "editor/code_edit_ctrls.h"
#include "tests/support/event_pump.h"

namespace {

// The desktop's blink settings for the life of the object, as they were afterwards.
class BlinkSettings {
public:
    BlinkSettings(bool blink, int cycleMs) : m_settings(gtk_settings_get_default()) {
        g_object_get(m_settings, "gtk-cursor-blink", &m_blink, "gtk-cursor-blink-time", &m_cycle,
                     nullptr);
        g_object_set(m_settings, "gtk-cursor-blink", blink ? TRUE : FALSE, "gtk-cursor-blink-time",
                     cycleMs, nullptr);
    }
    ~BlinkSettings() {
        g_object_set(m_settings, "gtk-cursor-blink", m_blink, "gtk-cursor-blink-time", m_cycle,
                     nullptr);
    }

private:
    GtkSettings* m_settings;
    gboolean m_blink = TRUE;
    gint m_cycle = 1200;
};

} // namespace

TEST(CaretBlink, FollowsTheDesktopsSetting) {
    struct Case {
        const char* name;
        bool blink;
        int cycleMs;
        int period; // the editor's caret period: each of on and off
    };
    const Case cases[] = {
        {"GTK's default cycle", true, 1200, 600},
        {"a quicker cycle", true, 500, 250},
        {"blinking off: the caret stays on, nothing repaints it", false, 1200, 0},
    };
    auto* frame = new wxFrame(nullptr, wxID_ANY, "caret");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlinkSettings settings(c.blink, c.cycleMs);
        EXPECT_EQ(DesktopCaretPeriod(), c.period);
        auto* editor = new CLuaEditCtrl;
        ASSERT_TRUE(editor->Create(frame, wxRect(0, 0, 200, 100)));
        EXPECT_EQ(editor->GetCaretPeriod(), c.period);
        editor->Destroy();
    }
    frame->Destroy();
    testing_support::PumpUntilQuiet();
}
