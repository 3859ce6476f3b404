#include "tests/support/close_box.h"

#include <dlfcn.h>

#include <X11/Xlib.h>
#include <wx/toplevel.h>

namespace testing_support {

// Through the GTK and GDK the program has loaded already (their headers are not needed for two
// calls).
unsigned long XWindowOf(wxTopLevelWindow* window) {
    using WidgetWindow = void* (*)(void*);
    using WindowXid = unsigned long (*)(void*);
    static auto widgetWindow =
        reinterpret_cast<WidgetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static auto windowXid =
        reinterpret_cast<WindowXid>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    if (!window || !widgetWindow || !windowXid)
        return 0;
    void* gdkWindow = widgetWindow(window->GetHandle());
    return gdkWindow ? windowXid(gdkWindow) : 0;
}

bool ClickCloseBox(wxTopLevelWindow* window) {
    const Window xid = XWindowOf(window);
    if (!xid)
        return false;
    // A connection of its own, as a window manager is a client of its own.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = xid;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, xid, False, NoEventMask, &event) != 0;
    XCloseDisplay(display);
    return sent;
}

} // namespace testing_support
