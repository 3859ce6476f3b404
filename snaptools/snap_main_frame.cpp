#include "snaptools/snap_main_frame.h"

#include <algorithm>

#include <wx/config.h>
#include <wx/display.h>

#include "platform/shell.h"
#include "snaptools/snap_frame_view.h"
#include "snaptools/snap_tool_bar.h"

CSnapMainFrame* SnapshotFrameSlot::Open(IShell& shell, wxWindow* parent) {
    if (!m_frame || m_frame->IsBeingDeleted())
        m_frame = new CSnapMainFrame(shell, parent);
    m_frame->ShowCentered();
    return m_frame.get();
}

CSnapMainFrame::CSnapMainFrame(IShell& shell, wxWindow* parent)
    : wxFrame(parent, IDR_SNAP_FRAME, wxString::FromUTF8("抓图工具"), wxDefaultPosition,
              wxSize(kSnapFrameWidth, kSnapFrameHeight), wxDEFAULT_FRAME_STYLE | wxCLIP_CHILDREN) {
    m_manager.SetManagedWindow(this);
    m_view = new CSnapFrameView(this, shell.Dialogs());
    m_toolBar = new CSnapToolBar(this, shell, *m_view);
    m_view->SetPickSink(m_toolBar);
    const int paneWidth = m_toolBar->PageSize().x;
    m_manager.AddPane(m_view, wxAuiPaneInfo().CenterPane().Name("view"));
    m_manager.AddPane(m_toolBar, wxAuiPaneInfo()
                                     .Name("pick")
                                     .Caption(wxString::FromUTF8("取色面板"))
                                     .Right()
                                     .Gripper()
                                     .CloseButton(false)
                                     .Floatable(false)
                                     .PinButton(false)
                                     .MaximizeButton(false)
                                     .BestSize(paneWidth, -1)
                                     .MinSize(paneWidth, -1));
    m_manager.Update();
    m_toolBar->LayoutPane();
    // Small enough for any screen: the pane scrolls when its contents do not fit.
    SetMinClientSize(wxSize(paneWidth + paneWidth / 2, paneWidth));
    RestoreSize();
    Bind(wxEVT_CLOSE_WINDOW, &CSnapMainFrame::OnCloseWindow, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        RememberSize();
    });
    Bind(wxEVT_MAXIMIZE, [this](wxMaximizeEvent& event) {
        event.Skip();
        RememberSize();
    });
}

void CSnapMainFrame::RestoreSize() {
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!config)
        return;
    const long width = config->ReadLong(kSnapFrameWidthKey, 0);
    const long height = config->ReadLong(kSnapFrameHeightKey, 0);
    if (width > 0 && height > 0 && width < 100000 && height < 100000)
        SetClientSize(static_cast<int>(width), static_cast<int>(height));
    if (config->ReadBool(kSnapFrameMaximizedKey, false))
        Maximize();
}

void CSnapMainFrame::RememberSize() {
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!config || !IsShown() || IsIconized())
        return;
    config->Write(kSnapFrameMaximizedKey, IsMaximized());
    if (IsMaximized())
        return;
    const wxSize client = GetClientSize();
    config->Write(kSnapFrameWidthKey, client.x);
    config->Write(kSnapFrameHeightKey, client.y);
}

CSnapMainFrame::~CSnapMainFrame() {
    m_manager.UnInit();
}

void CSnapMainFrame::ShowCentered() {
    if (IsIconized()) {
        Iconize(false);
        return;
    }
    int index = wxDisplay::GetFromWindow(this);
    wxDisplay display(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index));
    const wxRect work = display.GetClientArea();
    if (!IsMaximized()) {
        // A size kept from a larger screen, or the first size on a small one, shrinks to fit.
        const wxSize size = GetSize();
        const wxSize fitting(std::min(size.x, work.width), std::min(size.y, work.height));
        if (fitting != size)
            SetSize(fitting);
        Move(work.x + (work.width - fitting.x) / 2, work.y + (work.height - fitting.y) / 2);
    }
    Show();
    Raise();
}

void CSnapMainFrame::OnCloseWindow(wxCloseEvent& event) {
    if (event.CanVeto()) {
        // Tabs, pick list and pages survive until the next opening.
        event.Veto();
        Hide();
        return;
    }
    Destroy();
}
