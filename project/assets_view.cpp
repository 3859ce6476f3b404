#include "project/assets_view.h"

#include <algorithm>
#include <set>
#include <sys/stat.h>

#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/panel.h>

#include "platform/dialogs.h"
#include "platform/disk_document.h"
#include "platform/doc_child_frame.h"
#include "platform/shell.h"
#include "platform/ui_helpers.h"
#include "project/assets_doc.h"
#include "project/assets_file_icon.h"
#include "project/assets_toolbar.h"
#include "project/core/assets_package.h"

wxIMPLEMENT_DYNAMIC_CLASS(CAssetsView, wxView);

namespace {

constexpr int kToolBarHeight = 30;
constexpr int kLargeIconSize = 48;
constexpr int kSmallIconSize = 24;

// GTK's filter "*.*" would hide files without an extension; the label stays as users know it.
constexpr char kAddFilesFilter[] =
    "All Files (*.*)|*|PNG Files (*.png)|*.png|BMP Files (*.bmp)|*.bmp";

struct MenuItemSpec {
    int id;
    const char* label;
};

const MenuItemSpec kMenuItems[] = {
    {ID_RES_ADD_FILES, "添加文件"},   {ID_RES_DELETE_FILES, "删除文件"},
    {ID_RES_DELETE_ALL, "删除所有"},  {ID_RES_EXTRACT_FILES, "释放文件"},
    {ID_RES_EXTRACT_ALL, "释放所有"},
};

// The length of a file that opens for reading; false otherwise.
bool FileLength(const std::string& path, uint64_t* size) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    struct stat st {};
    bool ok = fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
    std::fclose(file);
    *size = ok ? static_cast<uint64_t>(st.st_size) : 0;
    return ok;
}

} // namespace

CAssetsView::CAssetsView()
    : m_largeImages(kLargeIconSize, kLargeIconSize, true),
      m_smallImages(kSmallIconSize, kSmallIconSize, true) {}

CAssetsView::~CAssetsView() = default;

void CAssetsView::Message(const std::string& text, long style) const {
    Dialogs().MessageBox(text, style);
}

std::string CAssetsView::GetPackagePath() const {
    return GetDocument() ? GetDocument()->GetFilename().utf8_string() : std::string();
}

// ---- Creation and layout -------------------------------------------------------------------

bool CAssetsView::OnCreate(wxDocument* doc, long) {
    wxAuiMDIParentFrame* parent = Shell() ? Shell()->DocumentFrame() : nullptr;
    if (!parent)
        return false;
    auto* frame = new CAssetsFrameWnd(doc, this, parent);
    CreateControls(frame);
    SetFrame(frame);
    frame->Show(true);
    ActivateDocumentView(this);
    return true;
}

void CAssetsView::CreateControls(wxWindow* parent) {
    m_window = new wxPanel(parent, wxID_ANY);
    // On GTK a panel without a colour of its own paints nothing: between the bar's buttons the
    // document area's white, or what the page before left there, would show. Its usual colour,
    // made its own, is painted under the bar and the list (and not passed on to the buttons).
    m_window->SetBackgroundColour(m_window->GetBackgroundColour());
    m_toolBar = new CResToolBar(m_window, m_window);
    m_list = new wxListCtrl(m_window, IDC_RES_LIST, wxDefaultPosition, wxDefaultSize,
                            wxLC_ICON | wxBORDER_SIMPLE);
    // The view owns both lists; the control only borrows them.
    m_list->SetImageList(&m_largeImages, wxIMAGE_LIST_NORMAL);
    m_list->SetImageList(&m_smallImages, wxIMAGE_LIST_SMALL);
    m_window->Bind(wxEVT_SIZE, &CAssetsView::OnSize, this);
    m_window->Bind(wxEVT_MENU, &CAssetsView::OnCommand, this, ID_RES_ADD_FILES, ID_RES_EXTRACT_ALL);
    m_list->Bind(wxEVT_CONTEXT_MENU, &CAssetsView::OnContextMenu, this);
}

void CAssetsView::OnSize(wxSizeEvent& event) {
    wxSize size = m_window->GetClientSize();
    m_toolBar->SetSize(0, 0, size.x, kToolBarHeight);
    m_list->SetSize(0, kToolBarHeight, size.x, std::max(0, size.y - kToolBarHeight));
    ArrangeTop();
    event.Skip();
}

bool CAssetsView::OnClose(bool deleteWindow) {
    if (!wxView::OnClose(deleteWindow))
        return false;
    Activate(false);
    if (deleteWindow && GetFrame()) {
        // The list borrows the view's image lists; let go of them before the view goes.
        if (m_list) {
            m_list->SetImageList(nullptr, wxIMAGE_LIST_NORMAL);
            m_list->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
        }
        GetFrame()->Destroy();
        SetFrame(nullptr);
        m_window = nullptr;
        m_list = nullptr;
        m_toolBar = nullptr;
    }
    return true;
}

void CAssetsView::OnUpdate(wxView*, wxObject*) {
    if (!m_initialised) {
        m_initialised = true;
        OnInitialUpdate();
        return;
    }
    LoadPackage(GetPackagePath(), m_mode);
}

void CAssetsView::OnInitialUpdate() {
    LoadPackage(GetPackagePath(), kLargeIcons);
}

// ---- The list ------------------------------------------------------------------------------

void CAssetsView::SetListMode(int mode) {
    switch (mode) {
    case kLargeIcons:
        m_list->SetSingleStyle(wxLC_ICON);
        break;
    case kSmallIcons:
        m_list->SetSingleStyle(wxLC_SMALL_ICON);
        break;
    case kDetails:
        m_list->SetSingleStyle(wxLC_REPORT);
        EnsureColumns();
        break;
    default:
        break;
    }
}

// The columns exist only in the report view.
void CAssetsView::EnsureColumns() {
    if (m_list->GetColumnCount() > 0)
        return;
    m_list->InsertColumn(0, wxString::FromUTF8("文件名称"), wxLIST_FORMAT_LEFT, 200);
    m_list->InsertColumn(1, wxString::FromUTF8("文件大小"), wxLIST_FORMAT_CENTRE, 100);
}

void CAssetsView::ArrangeTop() {
    if (m_list && !m_list->InReportView())
        m_list->Arrange(wxLIST_ALIGN_TOP);
}

std::vector<std::string> CAssetsView::GetShownNames() const {
    std::vector<std::string> names;
    for (long i = 0; m_list && i < m_list->GetItemCount(); i++)
        names.push_back(m_list->GetItemText(i).utf8_string());
    return names;
}

int CAssetsView::FindItem(const std::string& name) const {
    std::string key = ResNameKey(name);
    for (long i = 0; i < m_list->GetItemCount(); i++) {
        if (ResNameKey(m_list->GetItemText(i).utf8_string()) == key)
            return static_cast<int>(i);
    }
    return -1;
}

void CAssetsView::MatchDisk() {
    if (auto* doc = dynamic_cast<CDiskDocument*>(GetDocument()))
        doc->RememberDiskState();
}

void CAssetsView::LoadPackage(const std::string& path, int mode) {
    m_mode = mode;
    m_names.clear();
    m_list->DeleteAllItems();
    SetListMode(mode);
    std::vector<ResPackageFile> files;
    ZipResult result = ListResPackage(path, &files);
    for (const ResPackageFile& file : files)
        AddItem(file.name, file.size, false, mode);
    // A package that is not there simply shows nothing; a damaged one must not pass for empty.
    if (result != ZipOk && result != ZipErrNotFound)
        Message(DescribeResPackageError(path, result), wxOK | wxICON_WARNING);
    MatchDisk();
    ArrangeTop();
}

int CAssetsView::IconIndex(const std::string& name, int mode) {
    bool small = mode != kLargeIcons;
    std::map<std::string, int>& cache = small ? m_smallIconCache : m_largeIconCache;
    wxImageList& images = small ? m_smallImages : m_largeImages;
    std::string key = ResIconKey(name);
    auto cached = cache.find(key);
    if (cached != cache.end())
        return cached->second;
    int pixels = small ? kSmallIconSize : kLargeIconSize;
    wxBitmap icon =
        m_iconSource ? m_iconSource(name, small) : CSHGetFileInfo::GetFileIcon(name, small);
    if (icon.IsOk() && icon.GetWidth() == pixels && icon.GetHeight() == pixels) {
        int index = images.Add(icon);
        if (index >= 0) {
            cache[key] = index;
            return index;
        }
    }
    // No icon of its own: the list's first icon, or none while the list has none.
    return images.GetImageCount() > 0 ? 0 : -1;
}

void CAssetsView::ShowItem(int item, const std::string& name, uint64_t size, int icon, int mode) {
    if (item < 0) {
        item = static_cast<int>(
            m_list->InsertItem(m_list->GetItemCount(), wxString::FromUTF8(name), icon));
    } else {
        m_list->SetItem(item, 0, wxString::FromUTF8(name), icon);
    }
    m_names[ResNameKey(name)] = name;
    if (mode == kDetails && m_list->InReportView())
        m_list->SetItem(item, 1, wxString::FromUTF8(FormatResFileSize(size)));
}

bool CAssetsView::AddItem(const std::string& nameOrPath, uint64_t size, bool fromDisk, int mode) {
    std::string name = fromDisk ? ResNameOfDiskFile(nameOrPath) : nameOrPath;
    if (name.empty())
        return false;
    // A package may hold names that differ only in case; loading shows each as it is.
    int existing = -1;
    if (fromDisk && m_names.count(ResNameKey(name))) {
        std::string question = "文件" + name + "已经存在列表中，是否覆盖原有文件?";
        if (Dialogs().MessageBox(question, wxYES_NO | wxICON_QUESTION) != wxYES)
            return false;
        existing = FindItem(name);
    }
    int icon = IconIndex(name, mode);
    if (fromDisk && AddFileToResPackage(GetPackagePath(), nameOrPath, name) != ZipOk)
        return false;
    if (fromDisk)
        MatchDisk();
    ShowItem(existing, name, size, icon, mode);
    return true;
}

std::vector<std::string> CAssetsView::SelectedNames() const {
    std::vector<std::string> names;
    long item = -1;
    while ((item = m_list->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1) {
        std::string name = m_list->GetItemText(item).utf8_string();
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

// Removes every item the names denote; the archive dropped all entries of such a name.
void CAssetsView::RemoveShownItems(const std::vector<std::string>& names) {
    std::set<std::string> keys;
    for (const std::string& name : names)
        keys.insert(ResNameKey(name));
    for (long i = m_list->GetItemCount() - 1; i >= 0; i--) {
        if (keys.count(ResNameKey(m_list->GetItemText(i).utf8_string())))
            m_list->DeleteItem(i);
    }
    for (const std::string& key : keys)
        m_names.erase(key);
}

// ---- Commands ------------------------------------------------------------------------------

void CAssetsView::OnCommand(wxCommandEvent& event) {
    const int id = event.GetId();
    if (id == ID_RES_ADD_FILES)
        OnAddFiles();
    else if (id == ID_RES_DELETE_FILES)
        OnDeleteFiles();
    else if (id == ID_RES_DELETE_ALL)
        OnDeleteAll();
    else if (id == ID_RES_EXTRACT_FILES)
        OnExtractFiles();
    else if (id == ID_RES_EXTRACT_ALL)
        OnExtractAll();
    else if (id == ID_RES_LARGE_ICONS)
        LoadPackage(GetPackagePath(), kLargeIcons);
    else if (id == ID_RES_SMALL_ICONS)
        LoadPackage(GetPackagePath(), kSmallIcons);
    else if (id == ID_RES_DETAILS)
        LoadPackage(GetPackagePath(), kDetails);
    else
        event.Skip();
}

void CAssetsView::OnAddFiles() {
    std::vector<std::string> files;
    if (!Dialogs().ChooseOpenFiles(m_window, "", kAddFilesFilter, true, &files))
        return;
    for (const std::string& path : files) {
        uint64_t size = 0;
        if (FileLength(path, &size))
            AddItem(path, size, true, m_mode);
    }
    ArrangeTop();
}

void CAssetsView::OnDeleteFiles() {
    if (m_list->GetSelectedItemCount() == 0) {
        Message("请先选中要删除的文件");
        return;
    }
    std::vector<std::string> names = SelectedNames();
    if (names.empty())
        return;
    // The list changes only after the archive did, so it never shows what is not so.
    if (DeleteFromResPackage(GetPackagePath(), names) != ZipOk) {
        Message("删除失败", wxOK | wxICON_WARNING);
        LoadPackage(GetPackagePath(), m_mode);
        return;
    }
    RemoveShownItems(names);
    MatchDisk();
    ArrangeTop();
}

void CAssetsView::OnDeleteAll() {
    if (!ClearResPackage(GetPackagePath()))
        Message("删除失败", wxOK | wxICON_WARNING);
    LoadPackage(GetPackagePath(), m_mode);
}

bool CAssetsView::AskFolder(std::string* folder) const {
    folder->clear();
    return Dialogs().ChooseFolder(m_window, "选择要保存的文件夹", folder);
}

void CAssetsView::OnExtractFiles() {
    std::vector<std::string> names = SelectedNames();
    if (names.empty())
        return;
    std::string folder;
    if (!AskFolder(&folder))
        return;
    bool ok = ExtractFromResPackage(GetPackagePath(), folder, names);
    Message(ok ? "释放完成" : "释放失败");
}

void CAssetsView::OnExtractAll() {
    std::string folder;
    if (!AskFolder(&folder))
        return;
    bool ok = ExtractFromResPackage(GetPackagePath(), folder, {});
    Message(ok ? "释放完成" : "释放失败");
}

// ---- Context menu --------------------------------------------------------------------------

std::unique_ptr<wxMenu> CAssetsView::PrepareContextMenu(const wxPoint& screenPoint) {
    if (!m_list || screenPoint == wxDefaultPosition)
        return nullptr;
    if (!wxRect(m_list->GetScreenPosition(), m_list->GetSize()).Contains(screenPoint))
        return nullptr;
    auto menu = std::make_unique<wxMenu>();
    for (size_t i = 0; i < sizeof kMenuItems / sizeof kMenuItems[0]; i++) {
        if (i > 0)
            menu->AppendSeparator();
        menu->Append(kMenuItems[i].id, wxString::FromUTF8(kMenuItems[i].label));
    }
    return menu;
}

void CAssetsView::OnContextMenu(wxContextMenuEvent& event) {
    std::unique_ptr<wxMenu> menu = PrepareContextMenu(event.GetPosition());
    if (!menu) {
        event.Skip();
        return;
    }
    m_list->PopupMenu(menu.get(), m_list->ScreenToClient(event.GetPosition()));
}

wxView* CAssetsDocTemplate::DoCreateView() {
    wxView* view = CShellDocTemplate::DoCreateView();
    if (auto* assets = dynamic_cast<CAssetsView*>(view))
        assets->SetIconSource(m_iconSource);
    return view;
}
