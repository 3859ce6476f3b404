// The main frame as the shell of the subsystems' windows: each request is answered by the pane
// or service of the program that owns it.
#include <wx/docview.h>

#include "services/shell_util.h"
#include "app/frame_host.h"
#include "app/main_frame.h"
#include "app/open_document.h"
#include "app/output_wnd.h"
#include "app/shell_device.h"
#include "device/core/device_services.h"
#include "device/dev_scan_dlg.h"
#include "platform/dialogs.h"
#include "project/file_view.h"

void CMainFrame::AppendOutput(const std::string& text, int colour) {
    if (m_output)
        m_output->AddLog(0, "", text.c_str(), std::string(), 1, colour);
}

void CMainFrame::ShowFunctionHelp(const std::string& description, const std::string& example) {
    if (m_output)
        m_output->ShowFunctionHelp(description, example);
}

int CMainFrame::OpenDocumentAtLine(const std::string& path, int line, int kind) {
    return m_host ? ::OpenDocumentAtLine(m_host->GetTemplates(), path, line, kind) : 0;
}

std::string CMainFrame::FindProjectForFile(const std::string& path) const {
    return m_fileView && !path.empty() ? m_fileView->FindProjectForFile(path) : std::string();
}

wxView* CMainFrame::ActiveView() const {
    auto* child = dynamic_cast<wxDocChildFrameAnyBase*>(GetActiveChild());
    return child ? child->GetView() : nullptr;
}

std::string CMainFrame::ActiveDocumentPath() const {
    wxView* view = ActiveView();
    return view && view->GetDocument() ? view->GetDocument()->GetFilename().utf8_string()
                                       : std::string();
}

bool CMainFrame::IsDeviceConnected() const {
    return m_device.IsDeviceConnected();
}

bool CMainFrame::IsScriptRunning() const {
    return m_device.IsScriptRunning();
}

bool CMainFrame::SearchDevice(wxWindow* parent) {
    wxWindow* over = parent ? parent : this;
    DeviceServices* services = m_device.Services();
    if (!services) {
        Dialogs().MessageBox(kNoDeviceLink, wxOK | wxICON_INFORMATION, over);
        return false;
    }
    CDevScanDlg dialog(over, DeviceServicesBackend(*services), Dialogs());
    Dialogs().ShowModal(dialog);
    return m_device.IsDeviceConnected();
}

IDeviceLink* CMainFrame::Device() {
    return m_device.Link();
}

void CMainFrame::ShowHelp() {
    if (FindHelpFile().empty()) {
        std::string text = kNoHelpFile;
        for (const std::string& place : HelpFileCandidates())
            text += "\n" + place;
        Dialogs().MessageBox(text, wxOK | wxICON_INFORMATION, this);
        return;
    }
    if (!Desktop().OpenHelpFile())
        Dialogs().MessageBox(kHelpNotOpened + FindHelpFile(), wxOK | wxICON_WARNING, this);
}

bool CMainFrame::UsesHighColourIcons() const {
    return true;
}

void CMainFrame::RegisterPopup(void* popup, PopupHook hook) {
    if (m_host)
        m_host->RegisterPopup(popup, std::move(hook));
}

void CMainFrame::UnregisterPopup(void* popup) {
    if (m_host)
        m_host->UnregisterPopup(popup);
}

IDesktop& CMainFrame::Desktop() {
    return m_host ? m_host->Desktop() : SystemDesktop();
}

IDialogs& CMainFrame::Dialogs() {
    if (m_host)
        return m_host->Dialogs();
    if (!m_ownDialogs)
        m_ownDialogs = MakeSystemDialogs();
    return *m_ownDialogs;
}
