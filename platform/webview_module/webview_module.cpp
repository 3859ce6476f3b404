// The browser module: the only code linked with wx's browser library.

#include "platform/webview_module/webview_module.h"

extern "C" __attribute__((visibility("default"))) wxWebView*
quobin_webview_new(wxWindow* parent, int id, const wxString& url) {
    return wxWebView::New(parent, id, url, wxDefaultPosition, wxDefaultSize,
                          wxWebViewBackendDefault, wxBORDER_NONE);
}

extern "C" __attribute__((visibility("default"))) int
quobin_webview_event_types(WebViewModuleEventTypes* types) {
    types->loaded = wxEVT_WEBVIEW_LOADED;
    types->navigating = wxEVT_WEBVIEW_NAVIGATING;
    types->newWindow = wxEVT_WEBVIEW_NEWWINDOW;
    types->scriptMessage = wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED;
    types->backendAvailable = wxWebView::IsBackendAvailable(wxWebViewBackendDefault) ? 1 : 0;
    return 1;
}
