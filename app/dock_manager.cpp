#include "app/dock_manager.h"

#include <memory>

#include <wx/weakref.h>

bool CDockManager::DockAgain(wxWindow* window) {
    wxAuiPaneInfo& pane = GetPane(window);
    if (!pane.IsOk() || !pane.IsFloating() || !pane.IsDockable())
        return false;
    pane.Dock();
    Update();
    return true;
}

wxAuiFloatingFrame* CDockManager::CreateFloatingFrame(wxWindow* parent, const wxAuiPaneInfo& pane) {
    // The stock frame with the right to be maximised: without it the window manager ignores the
    // double-click on its title.
    auto* frame =
        new wxAuiFloatingFrame(parent, this, pane, wxID_ANY,
                               wxRESIZE_BORDER | wxSYSTEM_MENU | wxCAPTION | wxMAXIMIZE_BOX |
                                   wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT | wxCLIP_CHILDREN);
    // The size it floats at, kept for its next float: not the screen's once maximised.
    auto floatingSize = std::make_shared<wxSize>(pane.floating_size);
    frame->Bind(wxEVT_SIZE, [frame, floatingSize](wxSizeEvent& event) {
        event.Skip();
        if (!frame->IsMaximized())
            *floatingSize = frame->GetSize();
    });
    wxWeakRef<wxWindow> window = pane.window;
    frame->Bind(wxEVT_MAXIMIZE, [this, window, floatingSize](wxMaximizeEvent&) {
        // After the event: docking destroys the frame that sends it.
        CallAfter([this, window, floatingSize] {
            if (!window)
                return;
            if (floatingSize->x > 0 && floatingSize->y > 0)
                GetPane(window).FloatingSize(*floatingSize);
            DockAgain(window);
        });
    });
    return frame;
}
