#pragma once

// The tool pane "取色面板" of the snapshot frame: five command buttons, the pick list and the
// pages (command page, magnifier, dictionary editor), laid out down the pane's height: the pick
// list takes what the pane's height leaves (at least a few rows, at most all of them), and a pane
// too short even for that scrolls. It is the hub of the screen tools: the
// picture views report pointer moves and picks to it, its clip window hands it the results, the
// pick list and the command page call it back, and the screenshot worker hands it the file.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/panel.h>
#include <wx/scrolwin.h>

#include "snaptools/snap_sinks.h"

#include "platform/command_ids.h"

class wxButton;
class wxNotebook;
class MessageTarget;
class CColorPickCtrl;
class CFontDlg;
class CPickCmdPage;
class CPickZoomPage;
class CSnapCipWnd;
class DevClient;
class CSnapFrameView;
class IShell;

// Commands of the pane's buttons: a block of wx ids in the buttons' order.
inline const int ID_SNAP_DEVICE = ReserveWxIds(5);
inline const int ID_SNAP_LOAD = ID_SNAP_DEVICE + 1;
inline const int ID_SNAP_CLIP = ID_SNAP_DEVICE + 2;
inline const int ID_SNAP_SAVE = ID_SNAP_DEVICE + 3;
inline const int ID_SNAP_CLEAR_PICKS = ID_SNAP_DEVICE + 4;
inline const int IDC_PICK_LIST = ReserveWxIds(1);
inline const int IDC_PAGE_TABS = ReserveWxIds(1);

class CSnapToolBar : public wxScrolled<wxPanel>, public ISnapPickSink, public IClipOwner {
public:
    // view: the picture tabs beside the pane, where screenshots, loads and clips open.
    CSnapToolBar(wxWindow* parent, IShell& shell, CSnapFrameView& view);
    ~CSnapToolBar() override;

    // From the picture views: the magnifier follows the pointer; a pick fills its row.
    void OnPickMousePos(const BgrImage& picture, int x, int y) override;
    void OnPickPixel(int row, int x, int y, uint32_t colour) override;
    // From the pane's clip window: a capture opens as a tab; a range goes to the command page
    // in the active screenshot's picture coordinates.
    void OnClipBitmap(BgrImage* clip) override;
    void OnClipRange(const TrackRect& rect) override;
    // The command page's "选取范围": a range selection over the active screenshot, or a message
    // box without one.
    void OnClipRangeRequest();
    // A fetched device screenshot: opens it as a tab and deletes the file.
    void OnSnapFile(const std::string& path);
    // The end of a fetch that left its picture at "snap.png": opens it or reports the failure,
    // then closes the waiting window.
    void OnSnapFetched(bool success, wxWindow* waiting);

    void OnDeviceSnap();
    void OnLoadImage();
    void OnClip();
    void OnSaveSnap();
    void OnClearPicks();

    // Lays the buttons, the list and the pages out for the pane's size.
    void LayoutPane();
    // The height the pane's contents take with the pick list at its smallest.
    int MinContentHeight() const;
    // The size of a page: 200 x 165 dialog units.
    wxSize PageSize() const;

    bool IsCommandEnabled(int id);
    void SetCommandEnabled(int id, int enabled) { m_enabled[id] = enabled; }

    CColorPickCtrl* PickList() const { return m_pickList; }
    CPickCmdPage* CmdPage() const { return m_cmdPage; }
    CPickZoomPage* ZoomPage() const { return m_zoomPage; }
    CFontDlg* DictPage() const { return m_dictPage; }
    wxNotebook* Pages() const { return m_pages; }
    CSnapCipWnd* ClipWindow() const { return m_clip; }
    const std::vector<wxButton*>& Buttons() const { return m_buttons; }

protected:
    // A focused page control scrolls into sight by itself (ShowFocusedControl), not the whole
    // page holding it.
    bool ShouldScrollToChildOnFocus(wxWindow*) override { return false; }

private:
    void ShowFocusedControl();
    void AddButton(int id, const char* caption);
    void CreatePages();
    void RebuildPoints();
    // The pages' height: their tabs and one page.
    int PagesHeight() const;
    std::string ChooseFile(bool save);

    IShell& m_shell;
    CSnapFrameView& m_view;
    std::map<int, int> m_enabled;
    std::vector<wxButton*> m_buttons;
    CColorPickCtrl* m_pickList = nullptr;
    wxRect m_lastButton;
    wxNotebook* m_pages = nullptr;
    CPickCmdPage* m_cmdPage = nullptr;
    CPickZoomPage* m_zoomPage = nullptr;
    CFontDlg* m_dictPage = nullptr;
    CSnapCipWnd* m_clip = nullptr;
    std::shared_ptr<MessageTarget> m_target;
    bool m_laying = false;
};

// The device-screenshot worker: fetches the device's screen into "snap.png" in the snapshot
// folder, has the pane open it as a tab, and enables the screenshot button again.
void SnapFetchThreadProc(std::shared_ptr<MessageTarget> target, CSnapToolBar* pane,
                         DevClient& client);
