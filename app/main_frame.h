#pragma once

// The main window: menus, toolbar, status bar, the docking panes around the document tabs, the
// commands of the environment, and the receiver of the private messages through which workers
// reach the user interface.

#include <functional>
#include <memory>
#include <string>

#include <wx/defs.h> // wx/aui/tabmdi.h needs the set-up macros first

#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/aui/tabmdi.h>
#include <wx/docview.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "app/dock_manager.h"
#include "app/frame_placement.h"
#include "app/properties_wnd.h"
#include "base/script_event.h"
#include "editor/tools_wnd.h"
#include "platform/shell.h"
#include "snaptools/snap_main_frame.h"

class CFileView;
class CToolHelpWnd;
class CFrameRedraws;
class IFrameHost;
class CLockIndicators;
class ToolbarSet;
class ShellDevice;
class SymbolLibrary;
class COutputWnd;
class MessageTarget;
class UpdateCheck;
class wxAuiNotebook;
class wxStatusBar;
struct OutputRecord;

using CMainFrameBase = wxDocParentFrameAny<wxAuiMDIParentFrame>;

class CMainFrame : public CMainFrameBase, public IScriptEvent, public IShell {
public:
    // `device` is the application's: the frame's device commands and what it hands its windows;
    // so is `symbols`, the symbol library its windows list and complete from. `host` is the
    // program that made the frame (its dialogs, desktop, templates, popups, layout reset); null
    // under another host (see app/frame_host.h).
    CMainFrame(wxDocManager* manager, ShellDevice& device, const SymbolLibrary& symbols,
               IFrameHost* host);
    ~CMainFrame() override;

    // IShell, what the subsystems' windows may ask of the main frame (main_frame_shell.cpp).
    void AppendOutput(const std::string& text, int colour) override;
    void ShowFunctionHelp(const std::string& description, const std::string& example) override;
    int OpenDocumentAtLine(const std::string& path, int line, int kind) override;
    std::string FindProjectForFile(const std::string& path) const override;
    wxView* ActiveView() const override;
    std::string ActiveDocumentPath() const override;
    wxAuiMDIParentFrame* DocumentFrame() override { return this; }
    void ShowFindDialog(const std::string& documentPath, const std::string& selection) override;
    bool IsDeviceConnected() const override;
    bool IsScriptRunning() const override;
    bool SearchDevice(wxWindow* parent) override;
    IDeviceLink* Device() override;
    const SymbolLibrary& Symbols() const override { return m_symbols; }
    void ShowHelp() override;
    bool UsesHighColourIcons() const override;
    void RegisterPopup(void* popup, PopupHook hook) override;
    void UnregisterPopup(void* popup) override;
    IDialogs& Dialogs() override;
    IDesktop& Desktop() override;

    // Builds bars and panes; false when the frame cannot be made.
    bool Init();
    // Shown the first time, the frame paints once: the log's waiting lines and the toolbars'
    // command states are in before it is mapped, instead of repainting their panes at the
    // first idle moment after.
    bool Show(bool show = true) override;
    // Work that need not delay the window's first paint (see CFrameRedraws).
    void AfterFirstPaint(std::function<void()> work);

    // Events of the panes' notebooks pass the document tabs by (see main_frame.cpp).
    bool ProcessEvent(wxEvent& event) override;

    // IScriptEvent, from any thread.
    void OnScriptLog(int line, const char* file, const char* text, const char* baseFolder) override;
    void OnScriptEnd() override {}
    void OnDeviceLost() override;

    // Private messages (user-interface thread; workers reach them through the message target).
    void OnLogRecord(const OutputRecord& record);
    void OnClearLog();
    void OnDeviceLostMessage();
    // The find dialog, made once, for a code view's file and selection.
    void OnShowTools(const std::string& documentPath, const std::string& selection);
    // The find dialog while it exists.
    CToolsWnd* GetToolsWnd() const { return m_toolsWnd.get(); }
    // The explorer's "generate plug-in": saves and checks the script, then opens the plug-in
    // generator for it.
    void OnGenPlugin(const std::string& path);

    const std::shared_ptr<MessageTarget>& GetMessageTarget() const { return m_target; }
    COutputWnd* GetOutputWnd() const { return m_output; }
    CFileView* GetFileView() const { return m_fileView; }
    CDockManager& GetAuiManager() { return m_mgr; }
    wxAuiToolBar* GetMainToolBar() const { return m_toolBar; }
    // The standard toolbar and the user toolbars.
    ToolbarSet& GetToolbars() const { return *m_toolbars; }
    // The right-hand tabs: the function-reference pane (0) and the UI palette (1).
    wxAuiNotebook* GetRightTabs() const { return m_rightTabs; }

    // The enabled state of a command as the idle pass computes it (Windows id).
    bool IsCommandEnabled(int windowsId);
    bool IsCommandChecked(int windowsId);
    // Refreshes the toolbar and menu states now instead of waiting for the idle pass.
    void UpdateCommandStates();

    void OnApplicationLook(int look);
    int GetAppLook() const;
    void BringToFront();

private:
    wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id,
                                   const wxString& name) override;
    void CreateBars();
    bool CreateDockingWindows();
    void BindCommands();
    void RestoreWorkspace();
    void SaveWorkspace();
    void InstallOutputSink();

    void OnClose(wxCloseEvent& event);
    void OnEditCommand(wxCommandEvent& event);
    // The edit commands where no document's editor takes them: enabled only for a focused text
    // that they act on (OnEditCommand's), as far as it can take them.
    void OnUpdateEditCommand(wxUpdateUIEvent& event);
    void OnSaveAll(wxCommandEvent& event);
    void OnRunScript(wxCommandEvent& event);
    void OnStopScript(wxCommandEvent& event);
    void OnPublishScript(wxCommandEvent& event);
    void OnConnectDevice(wxCommandEvent& event);
    void OnDisconnectDevice(wxCommandEvent& event);
    void OnDeviceSnapshot(wxCommandEvent& event);
    void OnResetLayout(wxCommandEvent& event);
    void OnDonate(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnCloseOthers(wxCommandEvent& event);
    void OnOpenContainingFolder(wxCommandEvent& event);
    void OnTabRightUp(wxAuiNotebookEvent& event);
    void OnActiveTabChanged(wxAuiNotebookEvent& event);
    void OnTogglePane(wxCommandEvent& event);
    void OnUpdateTogglePane(wxUpdateUIEvent& event);
    // Class-library pieces: windows dialog, customisation, pane menu, prompts (frame_extras.cpp).
    void BindFrameExtras();
    void OnWindowManager(wxCommandEvent& event);
    void OnViewCustomize(wxCommandEvent& event);
    void OnToggleUserToolbar(wxCommandEvent& event);
    void ShowPaneMenu();
    void OnToolbarMotion(wxMouseEvent& event);
    void OnToolbarBuilt(wxAuiToolBar* toolbar);
    // "<document> - Quobin" for the active document, "Quobin" alone without one.
    void UpdateFrameTitle();

    bool HasActiveView() const;
    // Saves the modified documents below `folder` (every modified document when it is empty),
    // after the changes on disk of all documents there were looked at. False when one was not
    // saved (refused over a changed file, or failed): what runs next would not see it.
    bool SaveProjectDocuments(const std::string& folder);
    // Looks for documents whose files other programs changed (CDiskDocument::CheckDiskChange):
    // below `folder`, or all when it is empty; only `only` when it is given.
    void CheckDocumentsOnDisk(const std::string& folder, wxDocument* only = nullptr);

    CDockManager m_mgr;
    std::unique_ptr<CFrameRedraws> m_redraws; // in front of the manager
    wxAuiToolBar* m_toolBar = nullptr;
    std::unique_ptr<ToolbarSet> m_toolbars;
    // What the snapshot frame's windows ask of the shell; made with the frame's first opening.
    CFileView* m_fileView = nullptr; // the project explorer
    bool m_checkingDisk = false;     // CheckDocumentsOnDisk is running
    COutputWnd* m_output = nullptr;
    wxAuiNotebook* m_rightTabs = nullptr;
    CToolHelpWnd* m_toolHelp = nullptr; // the function-reference pane
    wxWindow* m_uiToolBox = nullptr; // the UI palette
    CPropertiesWnd m_properties;     // kept but never shown
    wxAuiNotebook* m_tabMenuNotebook = nullptr;
    std::shared_ptr<MessageTarget> m_target;
    ShellDevice& m_device;
    const SymbolLibrary& m_symbols;
    IFrameHost* m_host;
    std::unique_ptr<IDialogs> m_ownDialogs; // the system's, made at first use without a host
    int m_appLook;
    std::unique_ptr<UpdateCheck> m_updateCheck;        // stopped once the target is closing
    std::unique_ptr<CLockIndicators> m_lockIndicators; // the status bar's lock fields
    bool m_closing = false;
    FramePlacement m_placement{this};
    wxWeakRef<CToolsWnd> m_toolsWnd; // the find dialog while it exists
    SnapshotFrameSlot m_snapshotFrame;
};

// The help command's boxes: no help file beside the program (the places looked at follow, one a
// line), and a help file that could not be handed to the desktop (its path follows).
inline constexpr char kNoHelpFile[] = "没有找到帮助文件，帮助文件应放在:";
inline constexpr char kHelpNotOpened[] = "无法打开帮助文件:";
