#include "editor/caret_blink.h"

#include <gtk/gtk.h>

#include <wx/stc/stc.h>

int DesktopCaretPeriod() {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings)
        return 500;
    gboolean blink = TRUE;
    gint cycle = 1200;
    g_object_get(settings, "gtk-cursor-blink", &blink, "gtk-cursor-blink-time", &cycle, nullptr);
    if (!blink || cycle <= 0)
        return 0;
    return cycle / 2;
}

void FollowDesktopCaretBlink(wxStyledTextCtrl& editor) {
    editor.SetCaretPeriod(DesktopCaretPeriod());
}
