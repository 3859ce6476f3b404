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

// Stops whatever the page does: its web process ends, so nothing of it reports back. WebKit is
// loaded privately with the browser module; it is found by name among the loaded libraries.
void StopPage(wxWebView* view) {
    using Action = void (*)(void*);
    static auto terminate = [] {
        void* webkit = dlopen("libwebkit2gtk-4.0.so.37", RTLD_LAZY | RTLD_NOLOAD);
        return reinterpret_cast<Action>(
            dlsym(webkit ? webkit : RTLD_DEFAULT, "webkit_web_view_terminate_web_process"));
    }();
    if (terminate && view->GetNativeBackend())
        terminate(view->GetNativeBackend());
}

void Park(wxWebView* view) {
    wxFrame*& parking = ParkingWindow();
    if (!parking) {
        parking = new wxFrame(nullptr, wxID_ANY, wxEmptyString);
        // Not one of the program's windows: the program ends with its last real window, and
        // nothing that walks the top-level windows should meet this one.
        wxTopLevelWindows.DeleteObject(parking);
    }
    view->PushEventHandler(new SwallowEvents);
    view->Reparent(parking);
    view->Hide();
    StopPage(view);
}

} // namespace

void ParkWhenHolderGoes(wxWebView* view) {
    wxWindow* holder = view->GetParent();
    if (!holder)
        return;
    // The holder's destroy event comes before its children are deleted.
    holder->Bind(wxEVT_DESTROY, [holder, view](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetEventObject() == holder)
            Park(view);
    });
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
