#pragma once

// GTK's own file chooser as window tests find it.

#include <gtk/gtk.h>

namespace testing_support {

// The file chooser GTK shows, once mapped and holding the keyboard; null before.
inline GtkWidget* ActiveChooser() {
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it; it = it->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(it->data) && gtk_widget_get_mapped(GTK_WIDGET(it->data)) &&
            gtk_window_is_active(GTK_WINDOW(it->data)))
            found = GTK_WIDGET(it->data);
    g_list_free(windows);
    return found;
}

} // namespace testing_support
