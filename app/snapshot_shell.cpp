#include "app/snapshot_shell.h"

#include <wx/docview.h>

#include "app/device_state.h"
#include "app/main_frame.h"
#include "app/output_wnd.h"
#include "app/vemt_app.h"
#include "device/core/dev_client.h"
#include "device/dev_scan_dlg.h"
#include "platform/command_ids.h"
#include "platform/dialogs.h"
#include "project/file_view.h"

// app/open_document.h repeats the document kinds of platform/shell.h.
int OpenDocumentAtLine(const std::string& path, int line, int kind);

void CSnapshotShell::AppendOutput(const std::string& text, int colour) {
    if (COutputWnd* output = m_frame.GetOutputWnd())
        output->AddLog(0, "", text.c_str(), std::string(), 1, colour);
}

void CSnapshotShell::ShowFunctionHelp(const std::string& description, const std::string& example) {
    if (COutputWnd* output = m_frame.GetOutputWnd())
        output->ShowFunctionHelp(description, example);
}

int CSnapshotShell::OpenDocumentAtLine(const std::string& path, int line, int kind) {
    return ::OpenDocumentAtLine(path, line, kind);
}

std::string CSnapshotShell::FindProjectForFile(const std::string& path) const {
    CFileView* files = m_frame.GetFileView();
    return files ? files->FindProjectForFile(path) : std::string();
}

std::string CSnapshotShell::ActiveDocumentPath() const {
    wxDocManager* manager = m_frame.GetDocumentManager();
    wxDocument* document = manager ? manager->GetCurrentDocument() : nullptr;
    return document ? document->GetFilename().utf8_string() : std::string();
}

bool CSnapshotShell::IsDeviceConnected() const {
    return ::IsDeviceConnected();
}

bool CSnapshotShell::IsScriptRunning() const {
    return ::IsScriptRunning();
}

bool CSnapshotShell::SearchDevice(wxWindow* parent) {
    CDevScanDlg dialog(parent);
    dialog.ShowModal();
    return GetDevClient()->IsConnected();
}

void CSnapshotShell::ShowHelp() {
    wxCommandEvent event(wxEVT_MENU, WxId(ID_HELP_FINDER));
    m_frame.ProcessWindowEvent(event);
}

void CSnapshotShell::RegisterPopup(void* popup, PopupHook hook) {
    if (CvemtApp* app = GetApp())
        app->RegisterPopup(popup, std::move(hook));
}

void CSnapshotShell::UnregisterPopup(void* popup) {
    if (CvemtApp* app = GetApp())
        app->UnregisterPopup(popup);
}

IDialogs& CSnapshotShell::Dialogs() {
    return SystemDialogs();
}
