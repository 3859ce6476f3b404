#pragma once

// Web views that end safely. WebKit may still emit a view's signals after its window is gone
// (a load finishing, a web process reporting in), and wx's WebKit back end leaves handlers that
// then run on the destroyed window: the program dies (seen when the update notice closes, and
// in window tests that make and destroy frames). A view made here is never destroyed with the
// window that holds it: it is moved to a hidden parking window, its page is stopped, and events
// it still raises end there. Parked views go when the program's event loop has ended.

#include <wx/string.h>

class wxWebView;
class wxWindow;

// wxWebView::New with the default back end; null when no view could be made.
wxWebView* NewWebView(wxWindow* parent, int id, const wxString& url, long style);

// Destroys the parked views; call only once no events are dispatched any more.
void DestroyParkedWebViews();
