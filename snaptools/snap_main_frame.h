#pragma once

// The snapshot frame "抓图工具": a top-level window of its own holding the picture tabs and, docked
// on the right, the tool pane. Closing only hides it; the next opening shows the same tabs and
// pick list again, centred in the work area. It can be resized and maximised; its size is kept in
// the profile and comes back at the next start, never larger than the screen's work area.

#include <wx/aui/framemanager.h>
#include <wx/frame.h>
#include <wx/weakref.h>

class CSnapFrameView;
class IShell;
class CSnapToolBar;

constexpr int IDR_SNAP_FRAME = 104;
constexpr int kSnapFrameWidth = 920;
constexpr int kSnapFrameHeight = 710;
// Where the profile keeps the frame's size (its inside, in pixels) and whether it was maximised.
constexpr char kSnapFrameWidthKey[] = "/SnapTools/Width";
constexpr char kSnapFrameHeightKey[] = "/SnapTools/Height";
constexpr char kSnapFrameMaximizedKey[] = "/SnapTools/Maximized";

class CSnapMainFrame : public wxFrame {
public:
    CSnapMainFrame(IShell& shell, wxWindow* parent);
    ~CSnapMainFrame() override;

    // Restores a minimised frame; otherwise makes it fit the work area, centres it there, raises
    // and shows it.
    void ShowCentered();

    CSnapFrameView* View() const { return m_view; }
    CSnapToolBar* ToolBar() const { return m_toolBar; }

private:
    void OnCloseWindow(wxCloseEvent& event);
    // The size kept in the profile, when there is one.
    void RestoreSize();
    void RememberSize();

    wxAuiManager m_manager;
    CSnapFrameView* m_view = nullptr;
    CSnapToolBar* m_toolBar = nullptr;
};

// The snapshot frame of its owner (the main frame): made on the first opening, kept hidden while
// closed, forgotten once destroyed.
class SnapshotFrameSlot {
public:
    // The snapshot command: shows the frame, making it with the shell its windows use (the shell
    // must outlive the frame).
    CSnapMainFrame* Open(IShell& shell, wxWindow* parent);
    // The frame while it exists, else null.
    CSnapMainFrame* Frame() const { return m_frame.get(); }

private:
    wxWeakRef<CSnapMainFrame> m_frame;
};
