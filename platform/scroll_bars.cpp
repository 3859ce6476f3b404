#include "platform/scroll_bars.h"

#include <dlfcn.h>

#include <wx/window.h>

// wx has no call for these settings and the build has no GTK headers of its own, so the few
// GTK functions needed are looked up in the GTK library wx already runs on.
namespace {

using GType = unsigned long;

template <typename Function> Function Gtk(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_DEFAULT, name));
}

// The window's GtkScrolledWindow, or null.
void* ScrolledWindowOf(wxWindow* window) {
    auto typeOf = Gtk<GType (*)()>("gtk_scrolled_window_get_type");
    auto isA = Gtk<int (*)(void*, GType)>("g_type_check_instance_is_a");
    void* widget = window ? static_cast<void*>(window->GetHandle()) : nullptr;
    if (!typeOf || !isA || !widget || !isA(widget, typeOf()))
        return nullptr;
    return widget;
}

} // namespace

bool UseClassicScrollBars(wxWindow* window) {
    auto setOverlay = Gtk<void (*)(void*, int)>("gtk_scrolled_window_set_overlay_scrolling");
    void* scrolled = ScrolledWindowOf(window);
    if (!setOverlay || !scrolled)
        return false;
    setOverlay(scrolled, 0);
    return true;
}

bool HasVisibleClassicScrollBar(wxWindow* window) {
    auto getOverlay = Gtk<int (*)(void*)>("gtk_scrolled_window_get_overlay_scrolling");
    auto getBar = Gtk<void* (*)(void*)>("gtk_scrolled_window_get_vscrollbar");
    auto mapped = Gtk<int (*)(void*)>("gtk_widget_get_mapped");
    auto width = Gtk<int (*)(void*)>("gtk_widget_get_allocated_width");
    void* scrolled = ScrolledWindowOf(window);
    if (!getOverlay || !getBar || !mapped || !width || !scrolled || getOverlay(scrolled))
        return false;
    void* bar = getBar(scrolled);
    return bar && mapped(bar) && width(bar) > 0;
}
