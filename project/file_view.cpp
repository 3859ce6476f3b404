#include "project/file_view.h"

#include <algorithm>
#include <iterator>

#include <wx/artprov.h>
#include <wx/docview.h>
#include <wx/filedlg.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "base/app_paths.h"
#include "base/desktop.h"
#include "base/output_log.h"
#include "base/path_parts.h"
#include "platform/command_ids.h"
#include "platform/dialogs.h"
#include "platform/save_prompt.h"
#include "platform/shell.h"
#include "project/core/project_create.h"
#include "project/new_item_dlgs.h"

namespace {

wxString T(const std::string& utf8) {
    return wxString::FromUTF8(utf8);
}

// The explorer's item commands in the order of its item context menu; their wx ids follow from the
// index.
constexpr int kItemCommands[] = {
    kCmdOpenItem,   kCmdNewItem,    kCmdAddExistingItem,      kCmdDeleteItem,
    kCmdRemoveItem, kCmdRenameItem, kCmdOpenContainingFolder, kCmdGeneratePlugin};
constexpr int kItemCommandCount = static_cast<int>(std::size(kItemCommands));

int FirstItemWxId() {
    static const int first = ReserveWxIds(kItemCommandCount);
    return first;
}

struct NodeData : wxTreeItemData {
    explicit NodeData(ProjectNode* n) : node(n) {}
    ProjectNode* node;
};

// The extension of the document template of a project group's files.
const char* ExtensionOfKind(int kind) {
    switch (kind) {
    case kScriptGroup:
        return "lua";
    case kResourceGroup:
        return "rc";
    case kUiGroup:
        return "ui";
    default:
        return nullptr;
    }
}

// Whether the document was opened by the template of the group `kind` (any group for 0).
bool IsProjectKind(wxDocument* doc, int kind) {
    wxDocTemplate* tmpl = doc->GetDocumentTemplate();
    if (!tmpl)
        return false;
    for (int k = kScriptGroup; k <= kUiGroup; ++k)
        if ((kind == 0 || kind == k) && tmpl->GetDefaultExtension() == ExtensionOfKind(k))
            return true;
    return false;
}

} // namespace

CFileView::CFileView(wxWindow* parent, IShell& shell, int id)
    : wxPanel(parent, id), m_shell(shell), m_model(GetAppPath() + "hisproj.xml") {
    m_tree = new CViewTree(this, wxID_ANY,
                           wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_EDIT_LABELS |
                               wxTR_HIDE_ROOT | wxTR_SINGLE | wxBORDER_SIMPLE);
    m_tree->AddRoot(wxString());
    BuildImageList();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_tree, 1, wxEXPAND | wxALL, 1);
    SetSizer(sizer);
    m_model.SetListener(this);
    m_model.SetDocumentHost(this);
    m_model.SetMessageSink([this](const std::string& text) {
        Dialogs().MessageBox(text, wxOK | wxICON_INFORMATION, this);
    });
    // Problems of the projects reopened at start-up go to the output pane, which the shell makes
    // after this pane.
    m_model.SetNoticeSink([this](const std::string& text) {
        CallAfter([this, text] {
            size_t start = 0;
            while (start <= text.size()) {
                size_t end = std::min(text.find('\n', start), text.size());
                m_shell.AppendOutput(text.substr(start, end - start), kOutputColour);
                start = end + 1;
            }
        });
    });
    BindEvents();
    LoadRecentProjects();
}

CFileView::~CFileView() {
    m_model.SetListener(nullptr);
    m_model.SetDocumentHost(nullptr);
}

int CFileView::CommandWxId(int windowsId) {
    for (int i = 0; i < kItemCommandCount; ++i)
        if (kItemCommands[i] == windowsId)
            return FirstItemWxId() + i;
    return WxId(windowsId);
}

void CFileView::SetGeneratePluginHandler(std::function<void(const std::string&)> handler) {
    m_generatePlugin = std::move(handler);
}

IDialogs& CFileView::Dialogs() {
    return m_shell.Dialogs();
}

void CFileView::BuildImageList() {
    // 0 folder, 1 Lua script, 2 other document, 3 plug-in, 4 plug-in function.
    const wxArtID art[] = {wxART_FOLDER, wxART_NORMAL_FILE, wxART_REPORT_VIEW,
                           wxART_EXECUTABLE_FILE, wxART_GO_FORWARD};
    auto* images = new wxImageList(16, 16, true, 5);
    for (const wxArtID& id : art) {
        wxBitmap bitmap = wxArtProvider::GetBitmap(id, wxART_OTHER, wxSize(16, 16));
        if (!bitmap.IsOk())
            bitmap = wxBitmap(16, 16);
        images->Add(bitmap);
    }
    m_tree->AssignImageList(images);
}

void CFileView::BindEvents() {
    m_tree->Bind(wxEVT_CONTEXT_MENU, &CFileView::OnContextMenu, this);
    m_tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent& event) {
        wxTreeItemId item = event.GetItem();
        event.Skip();
        CallAfter([this, item] {
            if (item.IsOk() && NodeOf(item))
                OpenItem(item, false);
        });
    });
    m_tree->Bind(wxEVT_TREE_END_LABEL_EDIT, [this](wxTreeEvent& event) {
        if (event.IsEditCancelled() || event.GetLabel().empty())
            return;
        // The model decides; the label changes only when the rename went through.
        event.Veto();
        wxTreeItemId item = event.GetItem();
        std::string text = event.GetLabel().utf8_string();
        CallAfter([this, item, text] { RenameItem(item, text); });
    });
    m_tree->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_F2 && m_tree->GetSelection().IsOk()) {
            m_tree->EditLabel(m_tree->GetSelection());
            return;
        }
        event.Skip();
    });
    for (int id : kItemCommands) {
        Bind(wxEVT_MENU, &CFileView::OnCommand, this, CommandWxId(id));
        Bind(wxEVT_UPDATE_UI, &CFileView::OnUpdateCommand, this, CommandWxId(id));
    }
}

// ---- Mirroring the model ---------------------------------------------------------------------

wxTreeItemId CFileView::ItemOf(const ProjectNode* node) const {
    if (!node)
        return m_tree->GetRootItem();
    auto it = m_items.find(node);
    return it == m_items.end() ? wxTreeItemId() : it->second;
}

ProjectNode* CFileView::NodeOf(const wxTreeItemId& item) const {
    if (!item.IsOk())
        return nullptr;
    auto* data = dynamic_cast<NodeData*>(m_tree->GetItemData(item));
    return data ? data->node : nullptr;
}

void CFileView::OnNodeInserted(ProjectNode* node, int index) {
    wxTreeItemId parent = ItemOf(node->parent());
    if (!parent.IsOk())
        return;
    wxTreeItemId item = m_tree->InsertItem(parent, static_cast<size_t>(index), T(node->text()),
                                           node->image(), node->image(), new NodeData(node));
    m_items[node] = item;
}

void CFileView::OnNodeRemoving(ProjectNode* node) {
    wxTreeItemId item = ItemOf(node);
    std::vector<const ProjectNode*> stack{node};
    while (!stack.empty()) {
        const ProjectNode* n = stack.back();
        stack.pop_back();
        m_items.erase(n);
        for (const auto& c : n->children())
            stack.push_back(c.get());
    }
    if (item.IsOk())
        m_tree->Delete(item);
}

void CFileView::OnNodeTextChanged(ProjectNode* node) {
    wxTreeItemId item = ItemOf(node);
    if (item.IsOk())
        m_tree->SetItemText(item, T(node->text()));
}

// ---- Documents -------------------------------------------------------------------------------

namespace {

// The documents an explorer command on the path closes: of the group `kind` (every group for 0),
// for a folder all below it, for a file the first one of that path.
std::vector<wxDocument*> DocumentsAt(int kind, const std::string& path, bool folder) {
    std::vector<wxDocument*> found;
    wxDocManager* manager = wxDocManager::GetDocumentManager();
    if (!manager)
        return found;
    PathParts target(path);
    for (wxDocument* doc : manager->GetDocumentsVector()) {
        if (!IsProjectKind(doc, kind))
            continue;
        PathParts docPath(doc->GetFilename().utf8_string());
        if (folder ? !docPath.StartsWith(target) : docPath != target)
            continue;
        found.push_back(doc);
        if (!folder)
            break;
    }
    return found;
}

} // namespace

bool CFileView::AskToSaveDocuments(int kind, const std::string& path, bool folder) {
    for (wxDocument* doc : DocumentsAt(kind, path, folder))
        if (AskToSaveChanges(*doc, Dialogs()) == SaveAnswer::kCancel)
            return false;
    return true;
}

void CFileView::CloseDocuments(int kind, const std::string& path, bool folder) {
    for (wxDocument* doc : DocumentsAt(kind, path, folder)) {
        doc->Modify(false);
        doc->GetDocumentManager()->CloseDocument(doc, true);
    }
}

void CFileView::RenameDocuments(int kind, const std::string& from, const std::string& to,
                                bool folder) {
    wxDocManager* manager = wxDocManager::GetDocumentManager();
    if (!manager)
        return;
    PathParts oldPath(from);
    for (wxDocument* doc : manager->GetDocumentsVector()) {
        if (!IsProjectKind(doc, kind))
            continue;
        PathParts docPath(doc->GetFilename().utf8_string());
        if (folder && docPath.StartsWith(oldPath) && docPath != oldPath) {
            std::string moved = to + "/" + docPath.RelativeTo(oldPath).Native();
            doc->SetFilename(T(moved), true);
            manager->AddFileToHistory(T(moved));
        } else if (!folder && docPath == oldPath) {
            doc->SetFilename(T(to), true);
            doc->SetTitle(T(to.substr(to.find_last_of('/') + 1)));
            break;
        }
    }
}

// ---- Projects --------------------------------------------------------------------------------

void CFileView::LoadRecentProjects() {
    m_model.LoadRecentProjects();
}

std::string CFileView::FindProjectForFile(const std::string& path) const {
    return m_model.FindProjectForFile(path);
}

bool CFileView::GetItemInfo(const wxTreeItemId& item, ProjectItemInfo* info) const {
    ProjectNode* node = NodeOf(item);
    if (!node)
        return false;
    *info = m_model.GetItemInfo(node);
    return true;
}

OpenProjectResult CFileView::OpenProject(const std::string& path, bool addToList) {
    OpenProjectResult result = m_model.OpenProject(path, addToList);
    if (result == OpenProjectResult::kOpened && !m_model.roots().empty()) {
        m_tree->Expand(ItemOf(m_model.roots().back().get()));
    } else if (result == OpenProjectResult::kAlreadyOpen) {
        // The open one comes forward.
        ProjectNode* open = m_model.FindRoot(path);
        wxTreeItemId root = open ? ItemOf(open) : wxTreeItemId();
        if (root.IsOk()) {
            m_tree->SelectItem(root);
            m_tree->EnsureVisible(root);
        }
    }
    return result;
}

void CFileView::OnNewProject() {
    std::string name, folder;
    {
        CNewProjDlg dialog(this, Dialogs());
        if (Dialogs().ShowModal(dialog) != wxID_OK)
            return;
        name = dialog.name;
        folder = dialog.folder;
    }
    std::string file;
    if (!CreateProject(folder, name, &file)) {
        Dialogs().MessageBox("创建项目失败", wxOK | wxICON_INFORMATION, this);
        return;
    }
    OpenProject(file, true);
}

void CFileView::OnOpenProject() {
    std::vector<std::string> paths;
    if (Dialogs().ChooseOpenFiles(this, "", "工程文件 (*.kdproj)|*.kdproj||", false, &paths) &&
        !paths.empty())
        OpenProject(paths.front(), true);
}

// ---- Item commands ---------------------------------------------------------------------------

ProjectNode* CFileView::SelectedNode() const {
    return NodeOf(m_tree->GetSelection());
}

void CFileView::OnCommand(wxCommandEvent& event) {
    int wxId = event.GetId();
    int id = wxId;
    for (size_t i = 0; i < sizeof kItemCommands / sizeof kItemCommands[0]; ++i)
        if (CommandWxId(kItemCommands[i]) == wxId)
            id = kItemCommands[i];
    switch (id) {
    case kCmdOpenItem:
        OnOpenItem();
        break;
    case kCmdNewItem:
        OnNewItem();
        break;
    case kCmdAddExistingItem:
        OnAddExistingItem();
        break;
    case kCmdDeleteItem:
        OnDeleteItem();
        break;
    case kCmdRemoveItem:
        OnRemoveItem();
        break;
    case kCmdRenameItem:
        OnRenameItem();
        break;
    case kCmdOpenContainingFolder:
        OnOpenContainingFolder();
        break;
    case kCmdGeneratePlugin:
        OnGeneratePlugin();
        break;
    default:
        event.Skip();
        break;
    }
}

void CFileView::OnUpdateCommand(wxUpdateUIEvent& event) {
    for (int id : kItemCommands)
        if (CommandWxId(id) == event.GetId())
            event.Enable(m_model.IsCommandEnabled(id));
}

void CFileView::OnOpenItem() {
    if (m_tree->GetSelection().IsOk())
        OpenItem(m_tree->GetSelection(), true);
}

void CFileView::OpenItem(const wxTreeItemId& item, bool expand) {
    ProjectTree::OpenAction action = m_model.OpenItem(NodeOf(item));
    switch (action.what) {
    case ProjectTree::OpenAction::kExpand:
        if (expand && !m_tree->IsExpanded(item))
            m_tree->Expand(item);
        break;
    case ProjectTree::OpenAction::kOpenDocument:
        m_shell.OpenDocumentAtLine(action.path, 0, action.kind);
        break;
    case ProjectTree::OpenAction::kShowFunctionHelp:
        m_shell.ShowFunctionHelp(action.symbol->tip, action.symbol->demo);
        break;
    default:
        break;
    }
}

void CFileView::OnNewItem() {
    ProjectNode* node = SelectedNode();
    if (!node)
        return;
    ProjectItemInfo info = m_model.GetItemInfo(node);
    if (!info.path.IsDirectory())
        return;
    std::string name;
    int type = info.kind;
    {
        CNewFileDlg dialog(this, info.kind);
        if (Dialogs().ShowModal(dialog) != wxID_OK)
            return;
        name = dialog.name;
        type = dialog.type;
    }
    ProjectNode* created = nullptr;
    if (m_model.NewItem(node, name, type, &created) == ItemResult::kDone && created) {
        m_tree->Expand(ItemOf(node));
        m_tree->Refresh();
    }
}

void CFileView::OnAddExistingItem() {
    ProjectNode* node = SelectedNode();
    if (!node)
        return;
    ProjectItemInfo info = m_model.GetItemInfo(node);
    if (info.kind == kProjectRoot)
        return;
    std::string filter = m_model.AddExistingFilter(node);
    std::vector<std::string> files;
    if (Dialogs().ChooseOpenFiles(this, "", filter, true, &files))
        m_model.AddExistingFiles(info.kind, info.path.Native(), node, files);
}

void CFileView::DeleteOrRemoveItem(bool erase) {
    ProjectNode* node = SelectedNode();
    if (Dialogs().MessageBox(m_model.DeleteQuestion(node, erase), wxYES_NO | wxICON_QUESTION,
                             this) != wxYES)
        return;
    if (node)
        m_model.DeleteOrRemoveItem(node, erase);
}

void CFileView::OnDeleteItem() {
    DeleteOrRemoveItem(true);
}
void CFileView::OnRemoveItem() {
    DeleteOrRemoveItem(false);
}

void CFileView::OnRenameItem() {
    if (m_tree->GetSelection().IsOk())
        m_tree->EditLabel(m_tree->GetSelection());
}

void CFileView::RenameItem(const wxTreeItemId& item, const std::string& text) {
    if (ProjectNode* node = NodeOf(item))
        m_model.RenameItem(node, text);
}

void CFileView::OnOpenContainingFolder() {
    ProjectNode* node = SelectedNode();
    if (!node)
        return;
    ProjectItemInfo info = m_model.GetItemInfo(node);
    if (info.kind >= kScriptGroup && info.kind <= kPluginGroup && !info.path.IsDirectory())
        m_shell.Desktop().ShowInExplorer(info.path.Native());
}

void CFileView::OnGeneratePlugin() {
    ProjectNode* node = SelectedNode();
    if (!node)
        return;
    ProjectItemInfo info = m_model.GetItemInfo(node);
    std::string path = info.path.Native();
    if ((info.path.IsFile() || info.path.IsDirectory()) && m_generatePlugin)
        m_generatePlugin(path);
}

// ---- Context menu ----------------------------------------------------------------------------

std::unique_ptr<wxMenu> CFileView::PrepareContextMenu(const wxPoint& screenPoint) {
    if (screenPoint == wxDefaultPosition)
        return nullptr;
    int flags = 0;
    wxTreeItemId item = m_tree->HitTest(m_tree->ScreenToClient(screenPoint), flags);
    ProjectNode* node = NodeOf(item);
    if (!node || !(flags & (wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMICON)))
        return nullptr;
    m_tree->SelectItem(item);
    m_tree->SetFocus();
    if (!m_model.PrepareContextMenu(node))
        return nullptr;
    auto menu = std::make_unique<wxMenu>(T("资源管理器"));
    auto add = [&](wxMenu* m, int id, const char* text) {
        m->Append(CommandWxId(id), T(text));
        m->Enable(CommandWxId(id), m_model.IsCommandEnabled(id));
    };
    add(menu.get(), kCmdOpenItem, "打开(&O)");
    menu->AppendSeparator();
    auto* addMenu = new wxMenu;
    add(addMenu, kCmdNewItem, "新建项");
    add(addMenu, kCmdAddExistingItem, "已有项");
    menu->AppendSubMenu(addMenu, T("添加"));
    menu->AppendSeparator();
    add(menu.get(), kCmdDeleteItem, "删除(&D)");
    add(menu.get(), kCmdRemoveItem, "移除(&R)");
    add(menu.get(), kCmdRenameItem, "重命名(&N)");
    menu->AppendSeparator();
    add(menu.get(), kCmdOpenContainingFolder, "打开所在位置(&P)");
    add(menu.get(), kCmdGeneratePlugin, "生成插件(&G)");
    return menu;
}

void CFileView::OnContextMenu(wxContextMenuEvent& event) {
    std::unique_ptr<wxMenu> menu = PrepareContextMenu(event.GetPosition());
    if (menu)
        PopupMenu(menu.get(), ScreenToClient(event.GetPosition()));
}
