#pragma once

// Web views that end safely. WebKit may still emit a view's signals after its window is gone
// (a load finishing, a web process reporting in), and wx's WebKit back end leaves handlers that
// then run on the destroyed window: the program dies (seen when the update notice closes, and in
// window tests that make and destroy frames). A view is therefore never destroyed with the
// window that holds it: it moves to a hidden parking window, its web process is ended, and the
// events it still raises end there. Parked views go once the event loop has ended.

class wxWebView;

// Parks the view when its parent window is destroyed (web_view::New does this for every view).
void ParkWhenHolderGoes(wxWebView* view);

// Destroys the parked views; call only once no events are dispatched any more.
void DestroyParkedWebViews();
