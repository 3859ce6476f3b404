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

bool SendClientMessage(unsigned long window, const char* type,
                       std::initializer_list<MessageWord> words, bool toRoot) {
    if (!window || words.size() > 5)
        return false;
    // A connection of its own, as a window manager is a client of its own.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    int i = 0;
    for (const MessageWord& word : words)
        event.xclient.data.l[i++] =
            word.atom ? static_cast<long>(XInternAtom(display, word.atom, False)) : word.number;
    const bool sent =
        toRoot ? XSendEvent(display, DefaultRootWindow(display), False,
                            SubstructureRedirectMask | SubstructureNotifyMask, &event) != 0
               : XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XCloseDisplay(display);
    return sent;
}

bool ClickCloseBox(wxTopLevelWindow* window) {
    return SendClientMessage(XWindowOf(window), "WM_PROTOCOLS",
                             {{"WM_DELETE_WINDOW"}, {nullptr, CurrentTime}}, false);
}

} // namespace testing_support
