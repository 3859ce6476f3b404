#pragma once

// The snapshot frame "抓图工具": a top-level window of its own holding the picture tabs and, docked
// on the right, the tool pane. Closing only hides it; the next opening shows the same tabs and
// pick list again, centred in the work area.

#include <wx/aui/framemanager.h>
#include <wx/frame.h>

class CSnapFrameView;
class IShell;
class CSnapToolBar;

constexpr int IDR_SNAP_FRAME = 104;
constexpr int kSnapFrameWidth = 920;
constexpr int kSnapFrameHeight = 710;

class CSnapMainFrame : public wxFrame {
public:
    CSnapMainFrame(IShell& shell, wxWindow* parent);
    ~CSnapMainFrame() override;

    // Restores a minimised frame; otherwise centres it in the work area, raises and shows it.
    void ShowCentered();

    CSnapFrameView* View() const { return m_view; }
    CSnapToolBar* ToolBar() const { return m_toolBar; }

private:
    void OnCloseWindow(wxCloseEvent& event);

    wxAuiManager m_manager;
    CSnapFrameView* m_view = nullptr;
    CSnapToolBar* m_toolBar = nullptr;
};

// The main frame's snapshot command: shows the snapshot frame, making it on first use with the
// shell its windows use (the shell must outlive the frame).
CSnapMainFrame* OpenSnapshotFrame(IShell& shell, wxWindow* parent);
// The snapshot frame while it exists, else null.
CSnapMainFrame* GetSnapMainFrame();
