#pragma once

// The interface of the browser module (libquobin_webview.so): plain C entry points, so that the
// program finds them with dlsym and links nothing of the browser library.

#include <wx/webview.h>

constexpr char kWebViewModuleFile[] = "libquobin_webview.so";
constexpr char kWebViewModuleNew[] = "quobin_webview_new";
constexpr char kWebViewModuleEventTypes[] = "quobin_webview_event_types";

struct WebViewModuleEventTypes {
    wxEventType loaded;
    wxEventType navigating;
    wxEventType newWindow;
    wxEventType scriptMessage;
    int backendAvailable;
};

// A browser child of parent (default back end, no border); null on failure.
using WebViewModuleNewFn = wxWebView* (*)(wxWindow* parent, int id, const wxString& url);
// Fills the event types and whether a back end is there; 1 on success.
using WebViewModuleEventTypesFn = int (*)(WebViewModuleEventTypes* types);
