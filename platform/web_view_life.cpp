#include "platform/web_view_life.h"

#include <dlfcn.h>

#include <wx/frame.h>
#include <wx/webview.h>

namespace {

wxFrame*& ParkingWindow() {
    static wxFrame* parking = nullptr;
    return parking;
}

// Takes every event of a parked view: its owners are gone.
class SwallowEvents : public wxEvtHandler {
public:
    bool ProcessEvent(wxEvent&) override { return true; }
};

// Stops whatever the page does: its web process ends, so nothing of it reports back.
void StopPage(wxWebView* view) {
    using Action = void (*)(void*);
    static auto terminate =
        reinterpret_cast<Action>(dlsym(RTLD_DEFAULT, "webkit_web_view_terminate_web_process"));
    if (terminate && view->GetNativeBackend())
        terminate(view->GetNativeBackend());
}

void Park(wxWebView* view) {
    wxFrame*& parking = ParkingWindow();
    if (!parking) {
        parking = new wxFrame(nullptr, wxID_ANY, wxEmptyString);
        // Not a window the program waits for at its end.
        parking->Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& event) { event.Skip(); });
    }
    view->PushEventHandler(new SwallowEvents);
    view->Reparent(parking);
    view->Hide();
    StopPage(view);
}

} // namespace

wxWebView* NewWebView(wxWindow* parent, int id, const wxString& url, long style) {
    wxWebView* view = wxWebView::New(parent, id, url, wxDefaultPosition, wxDefaultSize,
                                     wxWebViewBackendDefault, style);
    if (!view)
        return nullptr;
    // The holder's destroy event comes before its children are deleted.
    parent->Bind(wxEVT_DESTROY, [parent, view](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetEventObject() == parent)
            Park(view);
    });
    return view;
}

void DestroyParkedWebViews() {
    wxFrame*& parking = ParkingWindow();
    if (!parking)
        return;
    for (wxWindow* child : parking->GetChildren())
        child->PopEventHandler(true);
    delete parking;
    parking = nullptr;
}
