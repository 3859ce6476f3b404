#pragma once

// The tool pane "取色面板" of the snapshot frame: five command buttons, the pick list and the
// pages (command page, magnifier, dictionary editor). It is the hub of the screen tools: the
// views, the pick list, the clip window and the screenshot worker reach each other through its
// messages (the frame relays every private message to it).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "snaptools/core/pick_point.h"
#include "snaptools/snap_messages.h"

class wxButton;
class wxNotebook;
class MessageTarget;
class CColorPickCtrl;
class CPickCmdPage;
class CPickZoomPage;
class CSnapCipWnd;

// Commands of the pane's buttons.
constexpr int ID_SNAP_DEVICE = 256;
constexpr int ID_SNAP_LOAD = 257;
constexpr int ID_SNAP_CLIP = 258;
constexpr int ID_SNAP_SAVE = 259;
constexpr int ID_SNAP_CLEAR_PICKS = 261;
constexpr int IDC_PICK_LIST = 101;
constexpr int IDC_PAGE_TABS = 12289;
constexpr int IDD_FONT_DLG = 369;

// The dictionary editor's page: the pane creates it through the registered factory and hands it
// the pick list's points after every change.
class CSnapDictPage : public wxPanel {
public:
    using wxPanel::wxPanel;
    virtual void SetColorPoints(const PickPointList& points) { (void)points; }
};
using SnapDictPageFactory = std::function<CSnapDictPage*(wxWindow* parent)>;
void SetSnapDictPageFactory(SnapDictPageFactory factory);

class CSnapToolBar : public wxPanel, public CSnapMessageTarget {
public:
    explicit CSnapToolBar(wxWindow* parent);
    ~CSnapToolBar() override;

    intptr_t WindowProc(unsigned message, uintptr_t wParam, intptr_t lParam) override;

    void OnDeviceSnap();
    void OnLoadImage();
    void OnClip();
    void OnSaveSnap();
    void OnClearPicks();

    void LayoutButtons();
    void LayoutPane();
    // The size of a page: 200 x 165 dialog units.
    wxSize PageSize() const;

    bool IsCommandEnabled(int id);
    void SetCommandEnabled(int id, int enabled) { m_enabled[id] = enabled; }

    CColorPickCtrl* PickList() const { return m_pickList; }
    CPickCmdPage* CmdPage() const { return m_cmdPage; }
    CPickZoomPage* ZoomPage() const { return m_zoomPage; }
    CSnapDictPage* DictPage() const { return m_dictPage; }
    wxNotebook* Pages() const { return m_pages; }
    CSnapCipWnd* ClipWindow() const { return m_clip; }
    const std::vector<wxButton*>& Buttons() const { return m_buttons; }

    // Test seam: picks the file to load (save false) or save to (save true); "" cancels.
    using FileChooser = std::function<std::string(wxWindow* parent, bool save)>;
    static void SetFileChooser(FileChooser chooser);

private:
    void AddButton(int id, const char* caption);
    void CreatePages();
    void RebuildPoints();
    void OnClipRangeRequest();
    void OnClipRangeResult(const void* rect);
    void OnSnapFile(const char* path);
    void OnSnapFetched(bool success, wxWindow* waiting);
    std::string ChooseFile(bool save);

    std::map<int, int> m_enabled;
    std::vector<wxButton*> m_buttons;
    CColorPickCtrl* m_pickList = nullptr;
    wxRect m_lastButton;
    wxNotebook* m_pages = nullptr;
    CPickCmdPage* m_cmdPage = nullptr;
    CPickZoomPage* m_zoomPage = nullptr;
    CSnapDictPage* m_dictPage = nullptr;
    CSnapCipWnd* m_clip = nullptr;
    std::shared_ptr<MessageTarget> m_target;
    bool m_fittingFrame = false;
};

// The device-screenshot worker: fetches the device's screen into "snap.png" in the snapshot
// folder, has the pane open it as a tab, and enables the screenshot button again.
void SnapFetchThreadProc(std::shared_ptr<MessageTarget> target, CSnapToolBar* pane);
