#pragma once

// The browser control, loaded on first use. wx's browser library and what it pulls in are half
// of the program's shared libraries; linked in, they would be loaded and relocated at every start
// though most sessions never show a page. The program links no browser code: it makes views and
// learns their event types through a small module beside it, and calls the views through their
// virtual members only.

#include <wx/webview.h>

namespace web_view {

// Whether a browser can be made: the module loads and wx has a browser back end.
bool IsAvailable();

// A browser child of parent with the default back end and no border; null when none can be made.
wxWebView* New(wxWindow* parent, wxWindowID id, const wxString& url = wxString());

// The browser's event types (valid only once IsAvailable() is true).
const wxEventTypeTag<wxWebViewEvent>& Loaded();
const wxEventTypeTag<wxWebViewEvent>& Navigating();
const wxEventTypeTag<wxWebViewEvent>& NewWindow();
const wxEventTypeTag<wxWebViewEvent>& ScriptMessageReceived();

} // namespace web_view
