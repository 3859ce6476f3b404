#pragma once

// What the main frame asks of the program that made it. The application object implements it and
// hands itself to the frame; a frame made by another host (a benchmark, a test with wx's own
// application) is given none and then shows the system's dialogs, hands files to the system's
// desktop, opens no documents (it has no templates), registers no popups and leaves the
// reset-layout command undone.

#include "platform/shell.h"

class DocTemplates;
class IDesktop;
class IDialogs;

class IFrameHost {
public:
    virtual ~IFrameHost() = default;

    // The message boxes and dialogs of every window.
    virtual IDialogs& Dialogs() const = 0;
    // The desktop the windows hand files and URLs to.
    virtual IDesktop& Desktop() const = 0;
    // The document templates, by which documents are opened.
    virtual const DocTemplates& GetTemplates() const = 0;
    // Popups that see every event of the user-interface thread while registered.
    virtual void RegisterPopup(void* popup, IShell::PopupHook hook) = 0;
    virtual void UnregisterPopup(void* popup) = 0;
    // The reset-layout command: asks, then closes the main window and starts anew at exit.
    virtual void ResetLayout() = 0;
    // The main window's close was cancelled.
    virtual void OnCloseVetoed() = 0;
    // The main window closes for a restart that starts with a fresh layout: it keeps none.
    virtual bool IsRestartPending() const = 0;
};
