#include "platform/web_view.h"

#include "platform/web_view_life.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "platform/webview_module/webview_module.h"

namespace web_view {
namespace {

std::string ProgramFolder() {
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    std::string path(buffer, static_cast<size_t>(length));
    return path.substr(0, path.rfind('/'));
}

struct Module {
    WebViewModuleNewFn create = nullptr;
    wxEventTypeTag<wxWebViewEvent> loaded{wxEVT_NULL};
    wxEventTypeTag<wxWebViewEvent> navigating{wxEVT_NULL};
    wxEventTypeTag<wxWebViewEvent> newWindow{wxEVT_NULL};
    wxEventTypeTag<wxWebViewEvent> scriptMessage{wxEVT_NULL};
    bool available = false;
};

void* OpenModule() {
    // Beside the program first; programs built elsewhere in the tree (tests, benchmarks) find
    // the one the build lays out beside the IDE.
    for (const std::string& folder : {ProgramFolder(), std::string(QUOBIN_PROGRAM_DIR)}) {
        std::string path = folder + "/" + kWebViewModuleFile;
        if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
            return handle;
    }
    return nullptr;
}

const Module& TheModule() {
    static const Module module = [] {
        Module m;
        void* handle = OpenModule();
        if (!handle)
            return m;
        auto create = reinterpret_cast<WebViewModuleNewFn>(dlsym(handle, kWebViewModuleNew));
        auto types =
            reinterpret_cast<WebViewModuleEventTypesFn>(dlsym(handle, kWebViewModuleEventTypes));
        WebViewModuleEventTypes t{};
        if (!create || !types || !types(&t))
            return m;
        m.create = create;
        m.loaded = wxEventTypeTag<wxWebViewEvent>(t.loaded);
        m.navigating = wxEventTypeTag<wxWebViewEvent>(t.navigating);
        m.newWindow = wxEventTypeTag<wxWebViewEvent>(t.newWindow);
        m.scriptMessage = wxEventTypeTag<wxWebViewEvent>(t.scriptMessage);
        m.available = t.backendAvailable != 0;
        return m;
    }();
    return module;
}

} // namespace

bool IsAvailable() {
    return TheModule().available;
}

wxWebView* New(wxWindow* parent, wxWindowID id, const wxString& url) {
    wxWebView* view = IsAvailable() ? TheModule().create(parent, id, url) : nullptr;
    if (view)
        ParkWhenHolderGoes(view);
    return view;
}

const wxEventTypeTag<wxWebViewEvent>& Loaded() {
    return TheModule().loaded;
}

const wxEventTypeTag<wxWebViewEvent>& Navigating() {
    return TheModule().navigating;
}

const wxEventTypeTag<wxWebViewEvent>& NewWindow() {
    return TheModule().newWindow;
}

const wxEventTypeTag<wxWebViewEvent>& ScriptMessageReceived() {
    return TheModule().scriptMessage;
}

} // namespace web_view
