#include "platform/message_box_fit.h"

#include <algorithm>

#include <gtk/gtk.h>
#include <wx/display.h>

namespace {

// The width of the text in the widget's font, on one line; its line height too.
void TextSize(GtkWidget* widget, const char* text, int* width, int* height) {
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, text);
    pango_layout_get_pixel_size(layout, width, height);
    g_object_unref(layout);
}

// Each line of the text stays one line when the widest is no wider than `limit` pixels; else
// lines wrap at that width, between words where they can.
void UnwrapLabel(GtkLabel* label, int limit) {
    PangoLayout* layout = pango_layout_copy(gtk_label_get_layout(label));
    pango_layout_set_width(layout, -1);
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    g_object_unref(layout);
    if (width <= limit) {
        gtk_label_set_line_wrap(label, FALSE);
        return;
    }
    gtk_label_set_line_wrap_mode(label, PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(label, -1);
    gtk_widget_set_size_request(GTK_WIDGET(label), limit, -1);
}

void Fit(GtkMessageDialog* dialog) {
    const int limit = wxDisplay(0u).GetClientArea().width * 3 / 4;
    GtkWidget* area = gtk_message_dialog_get_message_area(dialog);
    GList* children = gtk_container_get_children(GTK_CONTAINER(area));
    for (GList* child = children; child; child = child->next)
        if (GTK_IS_LABEL(child->data) && gtk_widget_get_visible(GTK_WIDGET(child->data)))
            UnwrapLabel(GTK_LABEL(child->data), limit);
    g_list_free(children);

    // A title bar draws the title larger and bold, beside the window's icon and three buttons,
    // each about as wide as two lines of text are high.
    const char* title = gtk_window_get_title(GTK_WINDOW(dialog));
    int titleWidth = 0, lineHeight = 0;
    TextSize(GTK_WIDGET(dialog), title ? title : "", &titleWidth, &lineHeight);
    const int width = std::min(limit, titleWidth * 3 / 2 + 8 * lineHeight);
    gtk_widget_set_size_request(GTK_WIDGET(dialog), width, -1);
}

gboolean OnRealize(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    if (count > 0 && G_VALUE_HOLDS_OBJECT(&values[0])) {
        GObject* object = static_cast<GObject*>(g_value_get_object(&values[0]));
        if (object && GTK_IS_MESSAGE_DIALOG(object))
            Fit(GTK_MESSAGE_DIALOG(object));
    }
    return TRUE; // stays until removed
}

} // namespace

// When the box is realised, before it is mapped.
MessageBoxFit::MessageBoxFit() {
    m_signal = g_signal_lookup("realize", GTK_TYPE_WIDGET);
    m_hook = g_signal_add_emission_hook(m_signal, 0, &OnRealize, nullptr, nullptr);
}

MessageBoxFit::~MessageBoxFit() {
    g_signal_remove_emission_hook(m_signal, m_hook);
}
