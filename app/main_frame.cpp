#include "app/main_frame.h"

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/config.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/about_dlg.h"
#include "app/app_looks.h"
#include "app/dock_art.h"
#include "app/donate_dlg.h"
#include "app/frame_host.h"
#include "app/frame_redraws.h"
#include "app/lock_indicators.h"
#include "app/main_menu.h"
#include "app/output_wnd.h"
#include "app/toolbar_images.h"
#include "app/toolbar_set.h"
#include "app/update_dlg.h"
#include "app/shell_device.h"
#include "base/app_paths.h"
#include "base/output_log.h"
#include "base/path_parts.h"
#include "editor/tool_help_wnd.h"
#include "editor/tools_wnd.h"
#include "editor/ui_toolbox_wnd.h"
#include "editor/vemt_doc.h"
#include "editor/vemt_view.h"
#include "platform/command_ids.h"
#include "platform/dialogs.h"
#include "platform/disk_document.h"
#include "platform/doc_child_frame.h"
#include "platform/ui_helpers.h"
#include "platform/window_message.h"
#include "project/core/luac.h"
#include "project/core/publish_build.h"
#include "project/file_view.h"
#include "project/gen_plugin_dlg.h"
#include "project/publish_dlg.h"
#include "services/shell_util.h"
#include "snaptools/snap_main_frame.h"

namespace {

wxString T(const char* utf8) {
    return wxString::FromUTF8(utf8);
}

const char* const kPerspectiveKey = "/Workspace/Perspective";
const char* const kLookKey = "ApplicationLook";

// Pane names, as stored in the workspace layout.
const char* const kPaneFileView = "fileview";
const char* const kPaneOutput = "output";
const char* const kPaneRight = "toolhelp";

} // namespace

CMainFrame::CMainFrame(wxDocManager* manager, ShellDevice& device, const SymbolLibrary& symbols,
                       IFrameHost* host)
    : CMainFrameBase(manager, nullptr, wxID_ANY, "Quobin", wxDefaultPosition, wxSize(1280, 860),
                     wxDEFAULT_FRAME_STYLE),
      m_device(device), m_symbols(symbols), m_host(host),
      m_appLook(static_cast<int>(wxConfigBase::Get()->ReadLong(kLookKey, kDefaultAppLook))) {
    // Shown at once where its placement puts it (see FramePlacement::Place), not held back by
    // the class library until the window manager has told the size of its frame.
    m_deferShow = false;
    m_target = MessageTarget::Create(this);
}

CMainFrame::~CMainFrame() {
    m_target->SetClosing();
    // A notice on its way can no longer reach the frame; the worker ends and is joined.
    m_updateCheck.reset();
    if (m_redraws)
        m_redraws->RemoveFrom(this);
    m_mgr.UnInit();
}

bool CMainFrame::Init() {
    SetDialogIcons(this);
    m_mgr.SetManagedWindow(this);
    m_mgr.SetArtProvider(new CDockArt);
    m_redraws = std::make_unique<CFrameRedraws>(this);
    m_mgr.SetFlags(wxAUI_MGR_DEFAULT | wxAUI_MGR_LIVE_RESIZE);
    CreateBars();
    if (!CreateDockingWindows())
        return false;
    m_mgr.AddPane(GetClientWindow(),
                  wxAuiPaneInfo().Name("documents").CenterPane().PaneBorder(false));
    // The look's art before the first layout: the frame is laid out once, in its look.
    ApplyAppLookArt(GetAppLook(), m_mgr, GetClientWindow());
    RestoreWorkspace();
    m_placement.Restore(wxConfigBase::Get());
    m_redraws->LaidOut();
    BindCommands();
    InstallOutputSink();
    m_lockIndicators = std::make_unique<CLockIndicators>(GetStatusBar());
    // The reference pane lies behind the palette's tab: made once the window is up.
    AfterFirstPaint([this] { m_toolHelp->Build(); });
    // The paste command asks whether the clipboard holds text as soon as a document is open; the
    // first question makes GTK's clipboard and its hidden window, which is done here instead.
    AfterFirstPaint([] { ClipboardHoldsText(); });
    m_updateCheck = std::make_unique<UpdateCheck>();
    m_updateCheck->Start(MakeUpdateNoticeHandler(this, m_target, Desktop(), Dialogs()));
    return true;
}

bool CMainFrame::Show(bool show) {
    if (show && !IsShown() && m_output && m_toolbars) {
        m_output->GetLogView()->Flush();
        for (const ToolbarDef& def : m_toolbars->Defs())
            if (wxAuiToolBar* toolbar = m_toolbars->ToolBar(def.id))
                toolbar->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
    }
    return CMainFrameBase::Show(show);
}

void CMainFrame::AfterFirstPaint(std::function<void()> work) {
    m_redraws->AfterFirstPaint(std::move(work));
}

void CMainFrame::CreateBars() {
    SetWindowMenu(nullptr);
    SetMenuBar(CreateMainMenuBar());
    SetAcceleratorTable(CreateMainAccelerators());

    // The standard toolbar and the user toolbars of the profile, before the layout is restored.
    m_toolbars = std::make_unique<ToolbarSet>(this, m_mgr);
    m_toolbars->SetOnToolbarBuilt([this](wxAuiToolBar* toolbar) { OnToolbarBuilt(toolbar); });
    m_toolbars->Create();
    m_toolbars->RefreshViewMenu(GetMenuBar());
    m_toolBar = m_toolbars->ToolBar(kStandardToolbarId);

    wxStatusBar* status = CreateStatusBar(4);
    const int widths[] = {-1, 50, 50, 50};
    status->SetStatusWidths(4, widths);
    status->SetStatusText(T("就绪"), 0);
}

wxStatusBar* CMainFrame::OnCreateStatusBar(int number, long style, wxWindowID id,
                                           const wxString& name) {
    auto* status = new CQuietStatusBar(this, id, style, name);
    status->SetFieldsCount(number);
    return status;
}

bool CMainFrame::CreateDockingWindows() {
    m_fileView = new CFileView(this, *this, wxID_ANY);
    m_output = new COutputWnd(this, &Dialogs(), &m_device, this);
    m_rightTabs = new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxAUI_NB_TOP | wxAUI_NB_TAB_MOVE);
    auto* toolHelp = new CToolHelpWnd(m_rightTabs, *this);   // the function reference
    auto* uiToolBox = new CUIToolBoxWnd(m_rightTabs, *this); // the UI palette
    m_toolHelp = toolHelp;
    m_uiToolBox = uiToolBox;
    m_rightTabs->AddPage(m_toolHelp, T("常用命令"), false);
    m_rightTabs->AddPage(m_uiToolBox, T("UI工具箱"), true);

    m_mgr.AddPane(m_fileView, wxAuiPaneInfo()
                                     .Name(kPaneFileView)
                                     .Caption(T("文件视图"))
                                     .Left()
                                     .BestSize(220, 200)
                                     .MinSize(100, 100));
    m_mgr.AddPane(m_output, wxAuiPaneInfo()
                                   .Name(kPaneOutput)
                                   .Caption(T("输出"))
                                   .Bottom()
                                   .BestSize(400, 200)
                                   .MinSize(100, 100));
    m_mgr.AddPane(m_rightTabs, wxAuiPaneInfo()
                                   .Name(kPaneRight)
                                   .Caption(T("常用命令"))
                                   .Right()
                                   .BestSize(220, 200)
                                   .MinSize(100, 100));
    // The project explorer and the function-reference pane reach the output pane's function
    // help, the palette the explorer, once those panes are here.
    return m_fileView && m_output && m_toolHelp && m_uiToolBox;
}

void CMainFrame::RestoreWorkspace() {
    wxString perspective;
    if (wxConfigBase::Get()->Read(kPerspectiveKey, &perspective) && !perspective.empty())
        m_mgr.LoadPerspective(perspective, false);
    m_mgr.Update();
}

void CMainFrame::SaveWorkspace() {
    wxConfigBase* config = wxConfigBase::Get();
    config->Write(kPerspectiveKey, m_mgr.SavePerspective());
    config->Flush();
}

void CMainFrame::InstallOutputSink() {
    std::weak_ptr<MessageTarget> weak = m_target;
    OutputSink sink;
    sink.record = [this, weak](const OutputRecord& record) {
        SendToWindow(weak.lock(), [this, &record] { OnLogRecord(record); });
    };
    sink.clear = [this, weak] { SendToWindow(weak.lock(), [this] { OnClearLog(); }); };
    SetOutputSink(std::move(sink));
}

void CMainFrame::BindCommands() {
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    for (int id : std::initializer_list<int>{ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_UNDO,
                                             ID_EDIT_REDO, ID_EDIT_SELECT_ALL}) {
        Bind(wxEVT_MENU, &CMainFrame::OnEditCommand, this, WxId(id));
        Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateEditCommand, this, WxId(id));
    }
    Bind(wxEVT_MENU, &CMainFrame::OnSaveAll, this, WxId(ID_SAVE_ALL));
    Bind(wxEVT_MENU, &CMainFrame::OnRunScript, this, WxId(ID_RUN_SCRIPT));
    Bind(wxEVT_MENU, &CMainFrame::OnStopScript, this, WxId(ID_STOP_SCRIPT));
    Bind(wxEVT_MENU, &CMainFrame::OnPublishScript, this, WxId(ID_PUBLISH_SCRIPT));
    Bind(wxEVT_MENU, &CMainFrame::OnConnectDevice, this, WxId(ID_CONNECT_DEVICE));
    Bind(wxEVT_MENU, &CMainFrame::OnDisconnectDevice, this, WxId(ID_DISCONNECT_DEVICE));
    Bind(wxEVT_MENU, &CMainFrame::OnDeviceSnapshot, this, WxId(ID_DEVICE_SNAPSHOT));
    Bind(wxEVT_MENU, &CMainFrame::OnResetLayout, this, WxId(ID_RESET_LAYOUT));
    Bind(wxEVT_MENU, &CMainFrame::OnDonate, this, WxId(ID_DONATE));
    Bind(wxEVT_MENU, &CMainFrame::OnHelp, this, WxId(ID_HELP_FINDER));
    Bind(wxEVT_MENU, &CMainFrame::OnCloseOthers, this, WxId(ID_CLOSE_OTHERS));
    Bind(wxEVT_MENU, &CMainFrame::OnOpenContainingFolder, this, WxId(ID_OPEN_CONTAINING_FOLDER));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, WxId(ID_APP_EXIT));
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            CAboutDlg dialog(this, Dialogs());
            Dialogs().ShowModal(dialog);
        },
        WxId(ID_APP_ABOUT));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { m_fileView->OnNewProject(); },
        WxId(ID_NEW_PROJECT));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { m_fileView->OnOpenProject(); },
        WxId(ID_OPEN_PROJECT));
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            GetStatusBar()->Show(!GetStatusBar()->IsShown());
            SendSizeEvent();
        },
        WxId(ID_VIEW_STATUS_BAR));
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Check(GetStatusBar()->IsShown()); },
        WxId(ID_VIEW_STATUS_BAR));
    Bind(wxEVT_MENU, &CMainFrame::OnTogglePane, this, WxId(kPaneToggleToolbar),
         WxId(kPaneToggleToolBox));
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateTogglePane, this, WxId(kPaneToggleToolbar),
         WxId(kPaneToggleToolBox));

    for (int look = ID_VIEW_APPLOOK_WIN_2000; look <= ID_VIEW_APPLOOK_OFF_2007_AQUA; ++look) {
        Bind(
            wxEVT_MENU, [this, look](wxCommandEvent&) { OnApplicationLook(look); }, WxId(look));
        Bind(
            wxEVT_UPDATE_UI, [this, look](wxUpdateUIEvent& e) { e.Check(GetAppLook() == look); },
            WxId(look));
    }

    auto enable = [this](int id, std::function<bool()> rule) {
        Bind(
            wxEVT_UPDATE_UI, [rule](wxUpdateUIEvent& e) { e.Enable(rule()); }, WxId(id));
    };
    enable(ID_SAVE_ALL, [this] { return HasActiveView(); });
    enable(ID_PUBLISH_SCRIPT, [this] { return HasActiveView(); });
    enable(ID_RUN_SCRIPT, [this] { return IsDeviceConnected() && !IsScriptRunning(); });
    enable(ID_STOP_SCRIPT, [this] { return IsDeviceConnected() && m_device.MayScriptRun(); });
    enable(ID_CONNECT_DEVICE, [this] { return !IsDeviceConnected(); });
    enable(ID_DISCONNECT_DEVICE, [this] { return IsDeviceConnected(); });

    GetClientWindow()->Bind(wxEVT_AUINOTEBOOK_TAB_RIGHT_UP, &CMainFrame::OnTabRightUp, this);
    GetClientWindow()->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &CMainFrame::OnActiveTabChanged, this);
    FocusDocumentOnTabClicks(GetClientWindow());
    PaintPageChangesOnce(GetClientWindow());
    // Coming back from another program: what it changed in the open documents' files shows.
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
        event.Skip();
        if (event.GetActive())
            CallAfter([this] { CheckDocumentsOnDisk(std::string()); });
    });
    // The explorer's "generate plug-in" item, handed to the user-interface thread.
    std::weak_ptr<MessageTarget> weak = m_target;
    m_fileView->SetGeneratePluginHandler([this, weak](const std::string& path) {
        SendToWindow(weak.lock(), [this, &path] { OnGenPlugin(path); });
    });
    // As the class library does, the title follows the active document in idle time.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        UpdateFrameTitle();
        event.Skip();
    });
    BindFrameExtras();
}

bool CMainFrame::ProcessEvent(wxEvent& event) {
    // The MDI frame offers every command event to the active document first; from there it
    // climbs to the document tabs, which take any notebook's page change for their own. A page
    // chosen in the output pane or the right-hand pane would switch documents.
    if (dynamic_cast<wxBookCtrlEvent*>(&event) && event.GetEventObject() != GetClientWindow())
        return wxEvtHandler::ProcessEvent(event);
    return CMainFrameBase::ProcessEvent(event);
}

void CMainFrame::OnClose(wxCloseEvent& event) {
    wxDocManager* manager = GetDocumentManager();
    if (manager && !manager->CloseDocuments(!event.CanVeto())) {
        event.Veto();
        if (m_host)
            m_host->OnCloseVetoed();
        return;
    }
    m_closing = true;
    // Workers waiting on the frame are let go before anything is torn down.
    m_target->SetClosing();
    SetOutputSink(OutputSink());
    m_fileView->SetGeneratePluginHandler(nullptr);
    m_lockIndicators.reset();
    if (!m_host || !m_host->IsRestartPending()) {
        m_placement.Save(wxConfigBase::Get());
        SaveWorkspace();
    }
    event.Skip();
}

void CMainFrame::OnScriptLog(int line, const char* file, const char* text, const char* baseFolder) {
    m_output->AddLog(line, file, text, baseFolder ? baseFolder : "", 0, kOutputColour);
}

void CMainFrame::OnDeviceLost() {
    PostToWindow(m_target, [this] { OnDeviceLostMessage(); });
}

void CMainFrame::OnDeviceLostMessage() {
    Dialogs().MessageBox("设备断开连接，请重新连接", wxOK, this);
}

void CMainFrame::ShowFindDialog(const std::string& documentPath, const std::string& selection) {
    // After the key or menu event that asked has been handled.
    CallAfter([this, documentPath, selection] { OnShowTools(documentPath, selection); });
}

void CMainFrame::OnShowTools(const std::string& documentPath, const std::string& selection) {
    if (m_closing)
        return;
    if (!m_toolsWnd || m_toolsWnd->IsBeingDeleted())
        m_toolsWnd = new CToolsWnd(this, *this);
    // The dialog fills itself once it is shown.
    CToolsWnd* dialog = m_toolsWnd.get();
    dialog->CallAfter(
        [dialog, documentPath, selection] { dialog->InitFromView(documentPath, selection); });
    dialog->Show();
    dialog->Raise();
}

void CMainFrame::OnGenPlugin(const std::string& path) {
    PathParts script(path);
    for (wxDocument* doc : GetDocumentManager()->GetDocumentsVector())
        if (PathParts(doc->GetFilename().utf8_string()) == script)
            doc->Save();
    int line = 0;
    std::string error;
    if (CheckLuaSyntax(path, &line, &error)) {
        CGenPluginDlg dialog(this, Dialogs(), Desktop());
        dialog.SetListener(this);
        dialog.SetScriptPath(path);
        Dialogs().ShowModal(dialog);
        return;
    }
    // An error that names no line (an unreadable file) still says what went wrong.
    if (error.empty())
        error = kPublishCannotRead + path;
    std::string base, file = path;
    size_t scripts = path.find("脚本");
    if (scripts != std::string::npos) {
        base = path.substr(0, scripts);
        file = path.substr(scripts);
    }
    m_output->AddLog(line, file.c_str(), error.c_str(), base, 1, kOutputColour);
}

void CMainFrame::OnLogRecord(const OutputRecord& record) {
    m_output->AddLog(record.line, record.file.c_str(), record.text.c_str(), record.baseFolder,
                        record.showLog, kOutputColour);
}

void CMainFrame::OnClearLog() {
    m_output->GetLogView()->Clear();
}

bool CMainFrame::HasActiveView() const {
    return ActiveView() != nullptr;
}

namespace {

bool IsBelow(const std::string& path, const std::string& folder) {
    return !path.empty() && (folder.empty() || path.compare(0, folder.size(), folder) == 0);
}

} // namespace

void CMainFrame::CheckDocumentsOnDisk(const std::string& folder, wxDocument* only) {
    // A question about one document lets the program run on: a second pass would stack
    // questions about the others on top of it.
    if (m_closing || m_checkingDisk)
        return;
    m_checkingDisk = true;
    for (wxDocument* doc : GetDocumentManager()->GetDocumentsVector()) {
        if (only && doc != only)
            continue;
        if (auto* watched = dynamic_cast<CDiskDocument*>(doc))
            if (IsBelow(doc->GetFilename().utf8_string(), folder))
                watched->CheckDiskChange();
    }
    m_checkingDisk = false;
}

bool CMainFrame::SaveProjectDocuments(const std::string& folder) {
    CheckDocumentsOnDisk(folder);
    bool saved = true;
    for (wxDocument* doc : GetDocumentManager()->GetDocumentsVector())
        if (doc->IsModified() && IsBelow(doc->GetFilename().utf8_string(), folder))
            saved = doc->Save() && saved;
    return saved;
}

void CMainFrame::OnEditCommand(wxCommandEvent& event) {
    int id = CommandOf(event.GetId());
    wxWindow* focus = wxWindow::FindFocus();
    if (auto* log = dynamic_cast<CLogView*>(focus)) {
        if (id == ID_EDIT_COPY)
            log->CopySelection();
        else if (id == ID_EDIT_SELECT_ALL)
            log->SelectAll();
        return;
    }
    if (auto* editor = dynamic_cast<wxStyledTextCtrl*>(focus)) {
        switch (id) {
        case ID_EDIT_COPY:
            editor->Copy();
            break;
        case ID_EDIT_CUT:
            editor->Cut();
            break;
        case ID_EDIT_PASTE:
            editor->Paste();
            break;
        case ID_EDIT_UNDO:
            editor->Undo();
            break;
        case ID_EDIT_REDO:
            editor->Redo();
            break;
        case ID_EDIT_SELECT_ALL:
            editor->SelectAll();
            break;
        }
        return;
    }
    if (auto* entry = dynamic_cast<wxTextEntry*>(focus)) {
        switch (id) {
        case ID_EDIT_COPY:
            entry->Copy();
            break;
        case ID_EDIT_CUT:
            entry->Cut();
            break;
        case ID_EDIT_PASTE:
            entry->Paste();
            break;
        case ID_EDIT_UNDO:
            entry->Undo();
            break;
        case ID_EDIT_REDO:
            entry->Redo();
            break;
        case ID_EDIT_SELECT_ALL:
            entry->SelectAll();
            break;
        }
        return;
    }
    event.Skip();
}

namespace {

// What a focused text can take of the edit commands.
struct TextCan {
    bool copy, cut, paste, undo, redo;
};

bool EditCommandEnabled(int id, const TextCan& can) {
    switch (id) {
    case ID_EDIT_COPY:
        return can.copy;
    case ID_EDIT_CUT:
        return can.cut;
    case ID_EDIT_PASTE:
        return can.paste;
    case ID_EDIT_UNDO:
        return can.undo;
    case ID_EDIT_REDO:
        return can.redo;
    default:
        return true;
    }
}

} // namespace

void CMainFrame::OnUpdateEditCommand(wxUpdateUIEvent& event) {
    const int id = CommandOf(event.GetId());
    wxWindow* focus = wxWindow::FindFocus();
    if (auto* log = dynamic_cast<CLogView*>(focus)) {
        event.Enable((id == ID_EDIT_COPY && log->GetSelectionStart() < log->GetSelectionEnd()) ||
                     id == ID_EDIT_SELECT_ALL);
    } else if (auto* editor = dynamic_cast<wxStyledTextCtrl*>(focus)) {
        const bool selected = editor->GetSelectionStart() < editor->GetSelectionEnd();
        const bool editable = !editor->GetReadOnly();
        // Paste does not ask the clipboard: that would cost a nested loop at every idle moment.
        event.Enable(EditCommandEnabled(
            id, {selected, selected && editable, editable, editor->CanUndo(), editor->CanRedo()}));
    } else if (auto* entry = dynamic_cast<wxTextEntry*>(focus)) {
        event.Enable(EditCommandEnabled(id, {entry->CanCopy(), entry->CanCut(), entry->IsEditable(),
                                             entry->CanUndo(), entry->CanRedo()}));
    } else {
        event.Enable(false);
    }
}

void CMainFrame::OnSaveAll(wxCommandEvent&) {
    SaveProjectDocuments(std::string());
}

void CMainFrame::OnRunScript(wxCommandEvent&) {
    wxView* view = ActiveView();
    if (!view || !view->GetDocument()) {
        Dialogs().MessageBox("请先打开要运行项目中的任意一个文件", wxOK | wxICON_INFORMATION, this);
        return;
    }
    std::string project =
        m_fileView->FindProjectForFile(view->GetDocument()->GetFilename().utf8_string());
    std::string folder = project.substr(0, project.find_last_of('/') + 1);
    if (!SaveProjectDocuments(folder))
        return;
    m_device.StartScriptRun(this, project);
}

void CMainFrame::OnStopScript(wxCommandEvent&) {
    m_device.StartScriptStop();
}

void CMainFrame::OnPublishScript(wxCommandEvent&) {
    wxView* view = ActiveView();
    if (!view || !view->GetDocument())
        return;
    std::string project =
        m_fileView->FindProjectForFile(view->GetDocument()->GetFilename().utf8_string());
    if (!SaveProjectDocuments(project.substr(0, project.find_last_of('/') + 1)))
        return;
    CPublishDlg dialog(this, Dialogs(), Desktop());
    dialog.SetListener(this);
    dialog.SetProjectFile(project);
    Dialogs().ShowModal(dialog);
}

void CMainFrame::OnConnectDevice(wxCommandEvent&) {
    SearchDevice(this);
}

void CMainFrame::OnDisconnectDevice(wxCommandEvent&) {
    if (IsDeviceConnected())
        m_device.DisconnectDevice();
}

void CMainFrame::OnDeviceSnapshot(wxCommandEvent&) {
    m_snapshotFrame.Open(*this, this);
}

void CMainFrame::OnResetLayout(wxCommandEvent&) {
    if (m_host)
        m_host->ResetLayout();
}

void CMainFrame::OnDonate(wxCommandEvent&) {
    CDlgDoNate dialog(this);
    Dialogs().ShowModal(dialog);
}

void CMainFrame::OnHelp(wxCommandEvent&) {
    ShowHelp();
}

void CMainFrame::OnTabRightUp(wxAuiNotebookEvent& event) {
    auto* notebook = GetClientWindow();
    if (event.GetEventObject() != notebook) {
        event.Skip();
        return;
    }
    m_tabMenuNotebook = notebook;
    if (event.GetSelection() != wxNOT_FOUND)
        notebook->SetSelection(event.GetSelection());
    std::unique_ptr<wxMenu> menu(CreateTabContextMenu());
    PopupMenu(menu.get());
}

void CMainFrame::OnCloseOthers(wxCommandEvent&) {
    if (!m_tabMenuNotebook)
        return;
    int active = m_tabMenuNotebook->GetSelection();
    for (size_t i = 0; i < m_tabMenuNotebook->GetPageCount(); ++i) {
        if (static_cast<int>(i) == active)
            continue;
        wxWindow* page = m_tabMenuNotebook->GetPage(i);
        CallAfter([page] { page->Close(); });
    }
}

void CMainFrame::OnOpenContainingFolder(wxCommandEvent&) {
    if (!m_tabMenuNotebook || m_tabMenuNotebook->GetSelection() == wxNOT_FOUND)
        return;
    auto* child = dynamic_cast<wxDocChildFrameAnyBase*>(
        m_tabMenuNotebook->GetPage(m_tabMenuNotebook->GetSelection()));
    if (child && child->GetView() && child->GetView()->GetDocument())
        Desktop().ShowInExplorer(child->GetView()->GetDocument()->GetFilename().utf8_string());
}

void CMainFrame::OnActiveTabChanged(wxAuiNotebookEvent& event) {
    event.Skip();
    auto* notebook = GetClientWindow();
    int selection = event.GetSelection();
    // Page changes of other notebooks pass through the frame too.
    if (!notebook || event.GetEventObject() != notebook || selection == wxNOT_FOUND)
        return;
    auto* child = dynamic_cast<wxDocChildFrameAnyBase*>(notebook->GetPage(selection));
    wxDocument* doc = child && child->GetView() ? child->GetView()->GetDocument() : nullptr;
    // The document coming forward shows what other programs did to its file meanwhile (looked
    // up again then: it may have closed).
    if (doc)
        CallAfter([this, doc] { CheckDocumentsOnDisk(std::string(), doc); });
    int page = dynamic_cast<CvemtDoc*>(doc) ? 0 : dynamic_cast<CUIDoc*>(doc) ? 1 : wxNOT_FOUND;
    if (page == wxNOT_FOUND)
        return;
    // A notebook lays itself out and paints the whole window at once on every change, even
    // to the page it shows.
    if (m_rightTabs->GetSelection() != page)
        m_rightTabs->ChangeSelection(static_cast<size_t>(page));
    // Only a hidden pane needs the layout: a relayout repaints the whole frame at once.
    wxAuiPaneInfo& pane = m_mgr.GetPane(m_rightTabs);
    if (!pane.IsShown()) {
        pane.Show();
        m_mgr.Update();
    }
}

void CMainFrame::OnTogglePane(wxCommandEvent& event) {
    const int command = CommandOf(event.GetId());
    switch (command) {
    case kPaneToggleToolbar: {
        wxAuiPaneInfo& pane = m_mgr.GetPane(m_toolBar);
        pane.Show(!pane.IsShown());
        break;
    }
    case kPaneToggleFileView: {
        wxAuiPaneInfo& pane = m_mgr.GetPane(m_fileView);
        pane.Show(!pane.IsShown());
        break;
    }
    case kPaneToggleOutput: {
        wxAuiPaneInfo& pane = m_mgr.GetPane(m_output);
        pane.Show(!pane.IsShown());
        break;
    }
    default: {
        wxAuiPaneInfo& pane = m_mgr.GetPane(m_rightTabs);
        pane.Show(true);
        m_rightTabs->ChangeSelection(command == kPaneToggleToolHelp ? 0 : 1);
        break;
    }
    }
    m_mgr.Update();
}

void CMainFrame::OnUpdateTogglePane(wxUpdateUIEvent& event) {
    wxWindow* window = nullptr;
    const int command = CommandOf(event.GetId());
    switch (command) {
    case kPaneToggleToolbar:
        window = m_toolBar;
        break;
    case kPaneToggleFileView:
        window = m_fileView;
        break;
    case kPaneToggleOutput:
        window = m_output;
        break;
    default:
        window = m_rightTabs;
        break;
    }
    bool shown = m_mgr.GetPane(window).IsShown();
    if (window == m_rightTabs)
        shown = shown && m_rightTabs->GetSelection() == (command == kPaneToggleToolHelp ? 0 : 1);
    event.Check(shown);
}

int CMainFrame::GetAppLook() const {
    return m_appLook;
}

void CMainFrame::OnApplicationLook(int look) {
    wxBusyCursor wait;
    m_appLook = look;
    ApplyAppLook(look, m_mgr, GetClientWindow());
    Refresh(true);
    Update();
    wxConfigBase::Get()->Write(kLookKey, look);
    wxConfigBase::Get()->Flush();
}

bool CMainFrame::IsCommandEnabled(int windowsId) {
    wxUpdateUIEvent event(WxId(windowsId));
    event.SetEventObject(this);
    event.Enable(true);
    ProcessWindowEvent(event);
    return !event.GetSetEnabled() || event.GetEnabled();
}

bool CMainFrame::IsCommandChecked(int windowsId) {
    wxUpdateUIEvent event(WxId(windowsId));
    event.SetEventObject(this);
    ProcessWindowEvent(event);
    return event.GetSetChecked() && event.GetChecked();
}

void CMainFrame::UpdateCommandStates() {
    UpdateWindowUI(wxUPDATE_UI_RECURSE);
    for (const ToolbarDef& def : m_toolbars->Defs()) {
        wxAuiToolBar* toolbar = m_toolbars->ToolBar(def.id);
        if (!toolbar)
            continue;
        for (int command : def.commands)
            if (command)
                toolbar->EnableTool(WxId(command), IsCommandEnabled(command));
        toolbar->Refresh(false);
    }
}

void CMainFrame::BringToFront() {
    if (IsIconized())
        Iconize(false);
    Show(true);
    Raise();
    RequestUserAttention();
}

void CMainFrame::UpdateFrameTitle() {
    wxView* view = ActiveView();
    wxString title = "Quobin";
    if (view && view->GetDocument())
        title = view->GetDocument()->GetUserReadableName() + " - " + title;
    if (GetTitle() != title)
        SetTitle(title);
}
