#include "snaptools/snap_main_frame.h"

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
              wxSize(kSnapFrameWidth, kSnapFrameHeight),
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxCLIP_CHILDREN) {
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
    Bind(wxEVT_CLOSE_WINDOW, &CSnapMainFrame::OnCloseWindow, this);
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
    const wxSize size = GetSize();
    Move(work.x + (work.width - size.x) / 2, work.y + (work.height - size.y) / 2);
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
