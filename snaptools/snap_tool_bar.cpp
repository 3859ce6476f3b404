#include "snaptools/snap_tool_bar.h"

#include <cstdio>
#include <filesystem>
#include <thread>

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/notebook.h>

#include "app/base/app_paths.h"
#include "app/base/path_parts.h"
#include "device/core/dev_client.h"
#include "device/dev_scan_dlg.h"
#include "platform/message_box.h"
#include "platform/ui_font.h"
#include "platform/window_message.h"
#include "snaptools/color_pick_ctrl.h"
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
const char* const kFileFilter = "PNG Files (*.png)|*.png|BMP Files (*.bmp)|*.bmp";
const char* const kRangeNeedsShot = "请先截图,然后再划范围";
const char* const kSnapFailed = "截图失败，请重试";
const wxColour kPaneBackground(0xE5, 0xE5, 0xE5);
constexpr int kButtonHeight = 25;
constexpr int kListHeight = 260;

SnapDictPageFactory& DictPageFactory() {
    static SnapDictPageFactory factory;
    return factory;
}

CSnapToolBar::FileChooser& FileChooserSlot() {
    static CSnapToolBar::FileChooser chooser;
    return chooser;
}

} // namespace

void SetSnapDictPageFactory(SnapDictPageFactory factory) {
    DictPageFactory() = std::move(factory);
}

void CSnapToolBar::SetFileChooser(FileChooser chooser) {
    FileChooserSlot() = std::move(chooser);
}

CSnapToolBar::CSnapToolBar(wxWindow* parent)
    : wxPanel(parent, 4182, wxDefaultPosition, wxSize(300, 100),
              wxTAB_TRAVERSAL | wxCLIP_CHILDREN) {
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
    m_cmdPage->SetPickList(m_pickList);
    SetSize(PageSize().x, GetSize().y);
    LayoutButtons();
    LayoutPane();
    m_clip = new CSnapCipWnd;
    if (!m_clip->Create(this)) {
        m_clip->Destroy();
        m_clip = nullptr;
    }

    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        LayoutButtons();
        LayoutPane();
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
    m_cmdPage = new CPickCmdPage(m_pages);
    m_zoomPage = new CPickZoomPage(m_pages);
    if (DictPageFactory())
        m_dictPage = DictPageFactory()(m_pages);
    if (!m_dictPage)
        m_dictPage = new CSnapDictPage(m_pages);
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

void CSnapToolBar::LayoutButtons() {
    const int w = GetClientSize().x;
    const int margin = w / 50;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        wxRect rect(margin, kButtonHeight * static_cast<int>(i) + 1, w - 2 * margin,
                    kButtonHeight - 2);
        m_buttons[i]->SetSize(rect);
        m_buttons[i]->Show();
        m_lastButton = rect;
    }
}

void CSnapToolBar::LayoutPane() {
    if (!m_pickList || !m_pages)
        return;
    const int w = GetSize().x;
    const int lastBottom = m_lastButton.GetBottom() + 2; // the slot's bottom edge
    wxRect list(2, lastBottom + 5 + 2, w - 4, kListHeight - 4);
    m_pickList->SetSize(list);
    m_pickList->SetColumnWidth(list.width / 5);

    const wxSize page = PageSize();
    const int tabHeight = m_pages->CalcSizeFromPage(page).y - page.y;
    wxRect tabs(0, list.GetBottom() + 1 + 5, w, tabHeight + page.y);
    m_pages->SetSize(tabs);

    // The frame's height follows the pane's contents: its bottom lies at the pages' bottom.
    auto* frame = dynamic_cast<wxFrame*>(wxGetTopLevelParent(this));
    const int needed = tabs.GetBottom() + 1;
    const int have = GetClientSize().y;
    if (frame && !m_fittingFrame && needed != have && !frame->IsIconized()) {
        m_fittingFrame = true;
        wxSize client = frame->GetClientSize();
        frame->SetClientSize(client.x, client.y + needed - have);
        m_fittingFrame = false;
    }
}

intptr_t CSnapToolBar::WindowProc(unsigned message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case UM_PICK_LIST_CHANGED:
        RebuildPoints();
        break;
    case UM_PICK_PIXEL:
        if (wParam) {
            const auto* record = reinterpret_cast<const int32_t*>(wParam);
            m_pickList->SetPoint(record[2], record[0], record[1], static_cast<uint32_t>(lParam));
        }
        break;
    case UM_PICK_MOUSE_POS:
        m_zoomPage->WindowProc(message, wParam, lParam);
        break;
    case UM_CLIP_BITMAP:
        if (wParam && GetSnapFrameView())
            GetSnapFrameView()->AddBitmap(std::move(*reinterpret_cast<BgrImage*>(wParam)));
        break;
    case UM_CLIP_RANGE:
        if (wParam == 0 && lParam == 1)
            OnClipRangeRequest();
        else if (wParam)
            OnClipRangeResult(reinterpret_cast<const void*>(wParam));
        break;
    case UM_SNAP_FILE:
        if (wParam)
            OnSnapFile(reinterpret_cast<const char*>(wParam));
        break;
    case UM_SNAP_FETCHED:
        OnSnapFetched(wParam != 0, reinterpret_cast<wxWindow*>(lParam));
        break;
    default:
        break;
    }
    return 0;
}

void CSnapToolBar::RebuildPoints() {
    PickPointList points = m_pickList->CheckedPoints();
    m_cmdPage->SetPoints(points);
    m_dictPage->SetColorPoints(points);
}

void CSnapToolBar::OnClipRangeRequest() {
    if (!StartShotRangeClip(m_clip))
        ShowMessageBox(kRangeNeedsShot, wxOK, this);
}

void CSnapToolBar::OnClipRangeResult(const void* rectAddress) {
    wxPoint topLeft, bottomRight;
    if (!ShotRangeFromScreen(*static_cast<const TrackRect*>(rectAddress), &topLeft, &bottomRight))
        return;
    m_cmdPage->SetRange(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

void CSnapToolBar::OnSnapFile(const char* path) {
    std::string file = PathParts(path).Native();
    if (CSnapFrameView* view = GetSnapFrameView())
        view->AddImageFile(file);
    std::remove(file.c_str());
}

void CSnapToolBar::OnSnapFetched(bool success, wxWindow* waiting) {
    std::string file = (PathParts(GetSnapshotPath()) + PathParts(kSnapFileName)).Native();
    BgrImage probe;
    if (success && LoadPictureFile(file, &probe) && GetSnapFrameView())
        GetSnapFrameView()->AddImageFile(file);
    else
        ShowMessageBox(kSnapFailed, wxOK | wxICON_INFORMATION, this);
    if (waiting)
        waiting->Close();
}

void CSnapToolBar::OnDeviceSnap() {
    if (GetDevClient()->IsConnected()) {
        m_enabled[ID_SNAP_DEVICE] = 0;
        std::thread(SnapFetchThreadProc, m_target, this).detach();
        return;
    }
    CDevScanDlg dialog(this);
    dialog.ShowModal();
}

std::string CSnapToolBar::ChooseFile(bool save) {
    if (FileChooserSlot())
        return FileChooserSlot()(this, save);
    long style = save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    wxFileDialog dialog(this, wxEmptyString, wxEmptyString, wxEmptyString, kFileFilter, style);
    if (dialog.ShowModal() != wxID_OK)
        return std::string();
    return dialog.GetPath().utf8_string();
}

void CSnapToolBar::OnLoadImage() {
    std::string path = ChooseFile(false);
    if (!path.empty() && GetSnapFrameView())
        GetSnapFrameView()->AddImageFile(path);
}

void CSnapToolBar::OnClip() {
    if (m_clip)
        m_clip->Start(TrackRect(), kClipCapture);
}

void CSnapToolBar::OnSaveSnap() {
    CSnapFrameView* view = GetSnapFrameView();
    CSnapView* shot = view ? view->ActiveSnapView() : nullptr;
    if (!shot)
        return;
    std::string path = ChooseFile(true);
    if (path.empty())
        return;
    if (!wxFileName(wxString::FromUTF8(path)).HasExt())
        path += ".png";
    shot->SaveImage(path);
}

void CSnapToolBar::OnClearPicks() {
    m_pickList->ClearRows();
}

void SnapFetchThreadProc(std::shared_ptr<MessageTarget> target, CSnapToolBar* pane) {
    const std::string folder = GetSnapshotPath();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string path = (PathParts(folder) + PathParts(kSnapFileName)).Native();
    // A file left from an earlier fetch must not pass for this one's answer.
    std::filesystem::remove(path, error);
    GetDevClient()->CaptureScreen(path.c_str());
    if (std::filesystem::is_regular_file(path, error)) {
        SendToWindow(target, [pane, &path] {
            pane->WindowProc(UM_SNAP_FILE, reinterpret_cast<uintptr_t>(path.c_str()), 0);
        });
    }
    PostToWindow(target, [pane] { pane->SetCommandEnabled(ID_SNAP_DEVICE, 1); });
}
