#include "snaptools/snap_tool_bar.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/notebook.h>

#include "base/app_paths.h"
#include "base/path_parts.h"
#include "device/core/dev_client.h"
#include "device/core/device_link.h"
#include "image/dib_formats.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "platform/ui_font.h"
#include "platform/window_message.h"
#include "snaptools/color_pick_ctrl.h"
#include "snaptools/dict_font_dlg.h"
#include "snaptools/pick_cmd_page.h"
#include "snaptools/pick_zoom_page.h"
#include "snaptools/snap_clip_wnd.h"
#include "snaptools/snap_frame_view.h"
#include "snaptools/snap_picture.h"
#include "snaptools/snap_view.h"

namespace {

wxString U8(const char* text) {
    return wxString::FromUTF8(text);
}

const char* const kSnapFileName = "snap.png";
// The image library's table says which formats the screen tools offer.
const std::string kFileFilter = DibScreenToolsFilter();
const char* const kRangeNeedsShot = "请先截图,然后再划范围";
const char* const kSnapFailed = "截图失败，请重试";
const char* const kSaveDone = "保存成功";
const char* const kSaveFailed = "保存失败";
const wxColour kPaneBackground(0xE5, 0xE5, 0xE5);
constexpr int kButtonHeight = 25;
constexpr int kGap = 5;
constexpr int kListInset = 2;
// The pick list shows at least this many rows, and grows with the pane up to all of them.
constexpr int kMinListRows = 4;
constexpr int kScrollStep = 10;

} // namespace

CSnapToolBar::CSnapToolBar(wxWindow* parent, IShell& shell, CSnapFrameView& view)
    : wxScrolled<wxPanel>(parent, 4182, wxDefaultPosition, wxSize(300, 100),
                          wxTAB_TRAVERSAL | wxCLIP_CHILDREN | wxVSCROLL),
      m_shell(shell), m_view(view) {
    SetScrollRate(0, kScrollStep);
    ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_DEFAULT);
    SetBackgroundColour(kPaneBackground);
    m_target = MessageTarget::Create(this);
    AddButton(ID_SNAP_DEVICE, "截图");
    AddButton(ID_SNAP_LOAD, "加载");
    AddButton(ID_SNAP_CLIP, "剪裁");
    AddButton(ID_SNAP_SAVE, "保存");
    AddButton(ID_SNAP_CLEAR_PICKS, "清空取色板");
    CreatePages();
    m_pickList = new CColorPickCtrl(this, IDC_PICK_LIST);
    m_pickList->InitRows();
    m_pickList->SetChangeHandler([this] { RebuildPoints(); });
    m_cmdPage->SetPickList(m_pickList);
    m_cmdPage->SetRangeRequest([this] { OnClipRangeRequest(); });
    SetSize(PageSize().x, GetSize().y);
    LayoutPane();
    m_clip = new CSnapCipWnd;
    if (!m_clip->Create(this)) {
        m_clip->Destroy();
        m_clip = nullptr;
    }

    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        LayoutPane();
    });
    Bind(wxEVT_CHILD_FOCUS, [this](wxChildFocusEvent& event) {
        event.Skip();
        ShowFocusedControl();
    });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeviceSnap(); }, ID_SNAP_DEVICE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnLoadImage(); }, ID_SNAP_LOAD);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnClip(); }, ID_SNAP_CLIP);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSaveSnap(); }, ID_SNAP_SAVE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnClearPicks(); }, ID_SNAP_CLEAR_PICKS);
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& event) { event.Enable(IsCommandEnabled(event.GetId())); },
        ID_SNAP_DEVICE, ID_SNAP_CLEAR_PICKS);
}

CSnapToolBar::~CSnapToolBar() {
    // Closing first: the worker's pending calls to the pane are dropped, so it ends at once.
    m_target->SetClosing(true);
    if (m_clip)
        m_clip->Destroy();
}

void CSnapToolBar::AddButton(int id, const char* caption) {
    auto* button = new wxButton(this, id, U8(caption), wxPoint(0, 0), wxSize(100, 100));
    m_enabled[id] = 1;
    if (g_fontUI.IsOk())
        button->SetFont(g_fontUI);
    m_buttons.push_back(button);
}

void CSnapToolBar::CreatePages() {
    m_pages = new wxNotebook(this, IDC_PAGE_TABS);
    if (g_fontUI.IsOk())
        m_pages->SetFont(g_fontUI);
    m_cmdPage = new CPickCmdPage(m_pages, m_shell.Dialogs());
    m_zoomPage = new CPickZoomPage(m_pages);
    m_dictPage = new CFontDlg(m_pages, m_shell, m_view);
    m_pages->AddPage(m_cmdPage, U8("命令面板"), true);
    m_pages->AddPage(m_zoomPage, U8("放大镜"));
    m_pages->AddPage(m_dictPage, U8("制作字库"));
}

wxSize CSnapToolBar::PageSize() const {
    return m_cmdPage->ConvertDialogToPixels(wxSize(200, 165));
}

bool CSnapToolBar::IsCommandEnabled(int id) {
    return m_enabled[id] != 0;
}

int CSnapToolBar::PagesHeight() const {
    const wxSize page = PageSize();
    return m_pages->CalcSizeFromPage(page).y;
}

int CSnapToolBar::MinContentHeight() const {
    const int buttons = kButtonHeight * static_cast<int>(m_buttons.size());
    return buttons + kGap + kListInset + m_pickList->HeightForRows(kMinListRows) + kGap +
           PagesHeight();
}

void CSnapToolBar::LayoutPane() {
    if (!m_pickList || !m_pages || m_laying)
        return;
    m_laying = true;
    // Scrolls only when the pane is too short for its contents with the smallest list.
    const int minHeight = MinContentHeight();
    SetVirtualSize(1, minHeight);
    const wxSize client = GetClientSize();
    const int w = client.x;
    const int top = CalcScrolledPosition(wxPoint(0, 0)).y;

    const int margin = w / 50;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        wxRect rect(margin, top + kButtonHeight * static_cast<int>(i) + 1, w - 2 * margin,
                    kButtonHeight - 2);
        m_buttons[i]->SetSize(rect);
        m_buttons[i]->Show();
        m_lastButton = rect;
    }
    // The list's slot below the buttons, the list inset in it; the pages below the list.
    const int slotTop = top + kButtonHeight * static_cast<int>(m_buttons.size()) + kGap;
    const int pages = PagesHeight();
    const int room = std::max(client.y, minHeight) - (slotTop - top) - kGap - pages;
    const int listHeight =
        std::clamp(room - kListInset, m_pickList->HeightForRows(kMinListRows),
                   m_pickList->HeightForRows(kPickRowCount));
    wxRect list(kListInset, slotTop + kListInset, w - 2 * kListInset, listHeight);
    m_pickList->SetSize(list);
    m_pickList->SetColumnWidth(list.width / 5);
    m_pages->SetSize(wxRect(0, list.GetBottom() + 1 + kGap, w, pages));
    m_laying = false;
}

void CSnapToolBar::ShowFocusedControl() {
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus || !IsDescendant(focus))
        return;
    const wxRect rect(ScreenToClient(focus->GetScreenPosition()), focus->GetSize());
    const int height = GetClientSize().y;
    int shift = 0;
    if (rect.y < 0)
        shift = rect.y;
    else if (rect.GetBottom() >= height)
        shift = std::min(rect.GetBottom() + 1 - height, rect.y);
    if (shift == 0)
        return;
    const int units = shift > 0 ? (shift + kScrollStep - 1) / kScrollStep
                                : -((-shift + kScrollStep - 1) / kScrollStep);
    Scroll(-1, std::max(GetViewStart().y + units, 0));
}

void CSnapToolBar::OnPickMousePos(const BgrImage& picture, int x, int y) {
    m_zoomPage->ShowPointer(picture, x, y);
}

void CSnapToolBar::OnPickPixel(int row, int x, int y, uint32_t colour) {
    m_pickList->SetPoint(row, x, y, colour);
}

void CSnapToolBar::OnClipBitmap(BgrImage* clip) {
    if (clip)
        m_view.AddBitmap(std::move(*clip));
}

void CSnapToolBar::RebuildPoints() {
    PickPointList points = m_pickList->CheckedPoints();
    m_cmdPage->SetPoints(points);
    m_dictPage->SetColorPoints(points);
}

void CSnapToolBar::OnClipRangeRequest() {
    if (!m_view.StartShotRangeClip(m_clip))
        m_shell.Dialogs().MessageBox(kRangeNeedsShot, wxOK, this);
}

void CSnapToolBar::OnClipRange(const TrackRect& rect) {
    wxPoint topLeft, bottomRight;
    if (!m_view.ShotRangeFromScreen(rect, &topLeft, &bottomRight))
        return;
    m_cmdPage->SetRange(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

void CSnapToolBar::OnSnapFile(const std::string& path) {
    std::string file = PathParts(path).Native();
    m_view.AddImageFile(file);
    std::remove(file.c_str());
}

void CSnapToolBar::OnSnapFetched(bool success, wxWindow* waiting) {
    std::string file = (PathParts(GetSnapshotPath()) + PathParts(kSnapFileName)).Native();
    BgrImage probe;
    if (success && LoadPictureFile(file, &probe))
        m_view.AddImageFile(file);
    else
        m_shell.Dialogs().MessageBox(kSnapFailed, wxOK | wxICON_INFORMATION, this);
    if (waiting)
        waiting->Close();
}

void CSnapToolBar::OnDeviceSnap() {
    if (!IsCommandEnabled(ID_SNAP_DEVICE))
        return; // a fetch is under way
    IDeviceLink* device = m_shell.Device();
    if (!device) {
        m_shell.Dialogs().MessageBox(kNoDeviceLink, wxOK | wxICON_INFORMATION, this);
        return;
    }
    if (device->IsConnected()) {
        // The device services own the worker; it reaches the pane only through its target.
        m_enabled[ID_SNAP_DEVICE] = 0;
        if (!device->StartWork([target = m_target, this](DevClient& client) {
                SnapFetchThreadProc(target, this, client);
            }))
            m_enabled[ID_SNAP_DEVICE] = 1;
        return;
    }
    m_shell.SearchDevice(this);
}

std::string CSnapToolBar::ChooseFile(bool save) {
    IDialogs& dialogs = m_shell.Dialogs();
    std::string path;
    if (save)
        return dialogs.ChooseSaveFile(this, "", kFileFilter, "", &path) ? path : std::string();
    std::vector<std::string> paths;
    if (!dialogs.ChooseOpenFiles(this, "", kFileFilter, false, &paths) || paths.empty())
        return std::string();
    return paths.front();
}

void CSnapToolBar::OnLoadImage() {
    std::string path = ChooseFile(false);
    if (!path.empty())
        m_view.AddImageFile(path);
}

void CSnapToolBar::OnClip() {
    if (m_clip)
        m_clip->Start(TrackRect(), kClipCapture);
}

void CSnapToolBar::OnSaveSnap() {
    CSnapView* shot = m_view.ActiveSnapView();
    if (!shot)
        return;
    std::string path = ChooseFile(true);
    if (path.empty())
        return;
    if (!wxFileName(wxString::FromUTF8(path)).HasExt())
        path += ".png";
    const bool saved = shot->SaveImage(path);
    m_shell.Dialogs().MessageBox(saved ? kSaveDone : kSaveFailed, wxOK, this);
}

void CSnapToolBar::OnClearPicks() {
    m_pickList->ClearRows();
}

void SnapFetchThreadProc(std::shared_ptr<MessageTarget> target, CSnapToolBar* pane,
                         DevClient& client) {
    const std::string folder = GetSnapshotPath();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string path = (PathParts(folder) + PathParts(kSnapFileName)).Native();
    // A file left from an earlier fetch must not pass for this one's answer.
    std::filesystem::remove(path, error);
    const int answered = client.CaptureScreen(path.c_str());
    if (std::filesystem::is_regular_file(path, error)) {
        // Posted, not sent: the worker belongs to the device services, which join it without
        // waiting for the user-interface thread.
        PostToWindow(target, [pane, path] { pane->OnSnapFile(path); });
    } else if (answered) {
        // The device answered without a picture: the user is told, not left waiting.
        PostToWindow(target, [pane] { pane->OnSnapFetched(false, nullptr); });
    }
    PostToWindow(target, [pane] { pane->SetCommandEnabled(ID_SNAP_DEVICE, 1); });
}
