#include "snaptools/snap_tool_bar.h"

#include <cstdio>
#include <filesystem>
#include <thread>

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/notebook.h>

#include "app/core/app_paths.h"
#include "app/core/path_parts.h"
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
    target_ = MessageTarget::Create(this);
    AddButton(ID_SNAP_DEVICE, "截图");
    AddButton(ID_SNAP_LOAD, "加载");
    AddButton(ID_SNAP_CLIP, "剪裁");
    AddButton(ID_SNAP_SAVE, "保存");
    AddButton(ID_SNAP_CLEAR_PICKS, "清空取色板");
    CreatePages();
    pickList_ = new CColorPickCtrl(this, IDC_PICK_LIST);
    pickList_->InitRows();
    cmdPage_->SetPickList(pickList_);
    SetSize(PageSize().x, GetSize().y);
    LayoutButtons();
    LayoutPane();
    clip_ = new CSnapCipWnd;
    if (!clip_->Create(this)) {
        clip_->Destroy();
        clip_ = nullptr;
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
    target_->SetClosing(true);
    if (clip_)
        clip_->Destroy();
}

void CSnapToolBar::AddButton(int id, const char* caption) {
    auto* button = new wxButton(this, id, U8(caption), wxPoint(0, 0), wxSize(100, 100));
    enabled_[id] = 1;
    if (g_fontUI.IsOk())
        button->SetFont(g_fontUI);
    buttons_.push_back(button);
}

void CSnapToolBar::CreatePages() {
    pages_ = new wxNotebook(this, IDC_PAGE_TABS);
    if (g_fontUI.IsOk())
        pages_->SetFont(g_fontUI);
    cmdPage_ = new CPickCmdPage(pages_);
    zoomPage_ = new CPickZoomPage(pages_);
    if (DictPageFactory())
        dictPage_ = DictPageFactory()(pages_);
    if (!dictPage_)
        dictPage_ = new CSnapDictPage(pages_);
    pages_->AddPage(cmdPage_, U8("命令面板"), true);
    pages_->AddPage(zoomPage_, U8("放大镜"));
    pages_->AddPage(dictPage_, U8("制作字库"));
}

wxSize CSnapToolBar::PageSize() const {
    return cmdPage_->ConvertDialogToPixels(wxSize(200, 165));
}

bool CSnapToolBar::IsCommandEnabled(int id) {
    return enabled_[id] != 0;
}

void CSnapToolBar::LayoutButtons() {
    const int w = GetClientSize().x;
    const int margin = w / 50;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        wxRect rect(margin, kButtonHeight * static_cast<int>(i) + 1, w - 2 * margin,
                    kButtonHeight - 2);
        buttons_[i]->SetSize(rect);
        buttons_[i]->Show();
        lastButton_ = rect;
    }
}

void CSnapToolBar::LayoutPane() {
    if (!pickList_ || !pages_)
        return;
    const int w = GetSize().x;
    const int lastBottom = lastButton_.GetBottom() + 2; // the slot's bottom edge
    wxRect list(2, lastBottom + 5 + 2, w - 4, kListHeight - 4);
    pickList_->SetSize(list);
    pickList_->SetColumnWidth(list.width / 5);

    const wxSize page = PageSize();
    const int tabHeight = pages_->CalcSizeFromPage(page).y - page.y;
    wxRect tabs(0, list.GetBottom() + 1 + 5, w, tabHeight + page.y);
    pages_->SetSize(tabs);

    // The frame's height follows the pane's contents: its bottom lies at the pages' bottom.
    auto* frame = dynamic_cast<wxFrame*>(wxGetTopLevelParent(this));
    const int needed = tabs.GetBottom() + 1;
    const int have = GetClientSize().y;
    if (frame && !fittingFrame_ && needed != have && !frame->IsIconized()) {
        fittingFrame_ = true;
        wxSize client = frame->GetClientSize();
        frame->SetClientSize(client.x, client.y + needed - have);
        fittingFrame_ = false;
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
            pickList_->SetPoint(record[2], record[0], record[1], static_cast<uint32_t>(lParam));
        }
        break;
    case UM_PICK_MOUSE_POS:
        zoomPage_->WindowProc(message, wParam, lParam);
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
    PickPointList points = pickList_->CheckedPoints();
    cmdPage_->SetPoints(points);
    dictPage_->SetColorPoints(points);
}

void CSnapToolBar::OnClipRangeRequest() {
    if (!StartShotRangeClip(clip_))
        ShowMessageBox(kRangeNeedsShot, wxOK, this);
}

void CSnapToolBar::OnClipRangeResult(const void* rectAddress) {
    wxPoint topLeft, bottomRight;
    if (!ShotRangeFromScreen(*static_cast<const TrackRect*>(rectAddress), &topLeft, &bottomRight))
        return;
    cmdPage_->SetRange(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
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
        enabled_[ID_SNAP_DEVICE] = 0;
        std::thread(SnapFetchThreadProc, target_, this).detach();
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
    if (clip_)
        clip_->Start(TrackRect(), kClipCapture);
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
    pickList_->ClearRows();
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
