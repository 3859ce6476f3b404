#pragma once

// What the shell (the main frame) offers the windows of the subsystems. The main frame implements
// it and hands it to the views, panes and dialogs it makes; a window never looks the frame up.
// Subsystem windows include this header, never a window header of the shell.

#include <functional>
#include <string>

class IDesktop;
class IDeviceLink;
class IDialogs;
class SymbolLibrary;
class wxAuiMDIParentFrame;
class wxEvent;
class wxView;
class wxWindow;

// Document kinds of IShell::OpenDocumentAtLine.
constexpr int kDocScript = 1;
constexpr int kDocAssets = 2;
constexpr int kDocLayout = 3;
constexpr int kDocNone = 4;

// What a window says when it is asked to reach the device and was handed none.
constexpr char kNoDeviceLink[] = "设备服务不可用，无法与设备通信";

class IShell {
public:
    virtual ~IShell() = default;

    // Output pane.
    virtual void AppendOutput(const std::string& text, int colour) = 0;
    virtual void ShowFunctionHelp(const std::string& description, const std::string& example) = 0;

    // Documents and projects.
    // Brings the open document of `path` forward, or opens it with the template of `kind`; when
    // line > 0, moves the caret of its code views to that line (from 1). 0 when nothing opened.
    virtual int OpenDocumentAtLine(const std::string& path, int line, int kind) = 0;
    // The project file of the open project holding `path`; empty when none does.
    virtual std::string FindProjectForFile(const std::string& path) const = 0;
    // The view of the active document tab; null with none.
    virtual wxView* ActiveView() const = 0;
    // The file of the active document; empty with no document.
    virtual std::string ActiveDocumentPath() const = 0;
    // The frame whose tabs hold the documents: a view opens its tab there. Null without one.
    virtual wxAuiMDIParentFrame* DocumentFrame() = 0;
    // Shows the find-and-replace dialog for a code view: its document's file and its selection.
    virtual void ShowFindDialog(const std::string& documentPath, const std::string& selection) = 0;

    // Device.
    virtual bool IsDeviceConnected() const = 0;
    virtual bool IsScriptRunning() const = 0;
    // Shows the device search dialog over `parent`; true when a device is connected after it.
    virtual bool SearchDevice(wxWindow* parent) = 0;
    // The link to the device (device/core/device_link.h); null where the program runs without
    // device services.
    virtual IDeviceLink* Device() = 0;

    // The built-in symbol library (luamodel/symbol_library.h), loaded at start-up: what code
    // views complete and describe, the function reference lists and the palette inserts.
    virtual const SymbolLibrary& Symbols() const = 0;

    // Help and looks.
    virtual void ShowHelp() = 0;
    virtual bool UsesHighColourIcons() const = 0;

    // Popups that watch every event of the user-interface thread while they are shown.
    using PopupHook = std::function<bool(void* popup, wxEvent& event)>;
    virtual void RegisterPopup(void* popup, PopupHook hook) = 0;
    virtual void UnregisterPopup(void* popup) = 0;

    // Message boxes and modal dialogs.
    virtual IDialogs& Dialogs() = 0;
    // The file manager, the browser and the help.
    virtual IDesktop& Desktop() = 0;
};
