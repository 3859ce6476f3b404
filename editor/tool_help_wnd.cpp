#include "editor/tool_help_wnd.h"

#include <map>
#include <thread>
#include <utility>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/textctrl.h>

#include "editor/hover_tip.h"
#include "luamodel/symbol_library.h"
#include "platform/shell.h"
#include "platform/ui_font.h"
#include "platform/view_tree.h"
#include "platform/window_message.h"

namespace {

constexpr int kCategoryImage = 1;
constexpr int kFunctionImage = 3;

wxString T(const std::string& utf8) {
    return wxString::FromUTF8(utf8);
}

// A 16 x 16 image from the theme, or a plain square when the theme has none.
wxBitmap TreeImage(const wxArtID& art) {
    wxBitmap bitmap = wxArtProvider::GetBitmap(art, wxART_LIST, wxSize(16, 16));
    if (bitmap.IsOk() && bitmap.GetWidth() == 16 && bitmap.GetHeight() == 16)
        return bitmap;
    wxBitmap plain(16, 16, 32);
    wxMemoryDC dc(plain);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(*wxGREY_PEN);
    dc.DrawRectangle(3, 3, 10, 10);
    return plain;
}

} // namespace

// The record of one function: its tree item (unset while the filter hides it).
struct CToolHelpWnd::FunctionItem {
    const ReferenceFunction* function = nullptr;
    wxTreeItemId item;
};

namespace {

// The item data of a function item.
struct FunctionItemData : wxTreeItemData {
    explicit FunctionItemData(const ReferenceFunction* f) : function(f) {}
    const ReferenceFunction* function;
};

} // namespace

CToolHelpWnd::CToolHelpWnd(wxWindow* parent, IShell& shell, int id)
    : wxPanel(parent, id), m_shell(shell) {
    m_target = MessageTarget::Create(this);
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        if (event.IsShown())
            Build();
        event.Skip();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        AdjustLayout();
        event.Skip();
    });
}

CToolHelpWnd& CToolHelpWnd::Built() const {
    auto* self = const_cast<CToolHelpWnd*>(this);
    self->Build();
    return *self;
}

void CToolHelpWnd::Build() {
    if (m_tree)
        return;
    // Multi-line, as the pane has always had it: Enter goes into the search text.
    m_edit = new wxTextCtrl(this, IDC_HELP_SEARCH_EDIT, wxString(), wxDefaultPosition,
                            wxDefaultSize, wxTE_MULTILINE | wxTE_NO_VSCROLL | wxBORDER_SIMPLE);
    m_button = new wxButton(this, IDC_HELP_SEARCH, T("搜索"));
    if (g_fontUI.IsOk()) {
        m_edit->SetFont(g_fontUI);
        m_button->SetFont(g_fontUI);
    }
    m_tree = new CViewTree(this, IDC_HELP_TREE,
                           wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE |
                               wxBORDER_SIMPLE);
    m_tree->AddRoot(wxString());
    BuildImages();
    // Drawn by the pane itself: wx's tool tip on the tree never shows on GTK. Light yellow,
    // 0xB4FFFF as a colour reference.
    m_treeTip = std::make_unique<CHoverTip>(m_tree, wxColour(0xFF, 0xFF, 0xB4));
    m_tipRest.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_treeTip->UpdateTipText(m_tipText); });

    std::vector<Symbol*> functions;
    m_shell.Symbols().GetSymbolsOfKind(functions, kSymbolFunction);
    m_catalog = ReferenceCatalog(functions);
    FillTree();

    // Every change of the search text refilters, whatever made it (typing, deleting, pasting).
    m_edit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (!m_searching)
            FilterTree();
    });
    m_edit->Bind(wxEVT_CHAR_HOOK, &CToolHelpWnd::OnEditCharHook, this);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSearch(); }, IDC_HELP_SEARCH);
    m_tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, &CToolHelpWnd::OnTreeActivated, this);
    m_tree->Bind(wxEVT_MOTION, &CToolHelpWnd::OnTreeMotion, this);
    m_tree->Bind(wxEVT_LEFT_DOWN, &CToolHelpWnd::OnTreeMouse, this);
    m_tree->Bind(wxEVT_LEFT_UP, &CToolHelpWnd::OnTreeMouse, this);
    m_tree->Bind(wxEVT_LEAVE_WINDOW, &CToolHelpWnd::OnTreeMouse, this);
    AdjustLayout();
}

CToolHelpWnd::~CToolHelpWnd() {
    m_tipRest.Stop();
    m_target->SetClosing();
    if (m_searchWorker.joinable())
        m_searchWorker.join();
}

void CToolHelpWnd::BuildImages() {
    auto* images = new wxImageList(16, 16, true, 4);
    wxBitmap category = TreeImage(wxART_FOLDER);
    wxBitmap function = TreeImage(wxART_NORMAL_FILE);
    images->Add(category); // 0
    images->Add(category); // 1: categories
    images->Add(function); // 2
    images->Add(function); // 3: functions
    m_tree->AssignImageList(images);
}

void CToolHelpWnd::AdjustLayout() {
    if (!m_tree)
        return;
    wxRect client = GetClientRect();
    int l = client.x, t = client.y, w = client.width, h = client.height;
    m_edit->SetSize(l, t, std::max(w - 46, 0), 20);
    m_button->SetSize(w - 45, t, 45, 20);
    m_tree->SetSize(l + 1, t + 25, std::max(w - 2, 0), std::max(h - 26, 0));
}

void CToolHelpWnd::FillTree() {
    // Records follow the sorted order, which every filter walks; the tree starts in the order
    // the library lists the functions.
    std::map<std::pair<std::string, std::string>, FunctionItem*> records;
    for (const ReferenceCategory& category : m_catalog.SortedOrder())
        for (const ReferenceFunction& function : category.functions) {
            m_items.push_back(std::make_unique<FunctionItem>());
            m_items.back()->function = &function;
            records[{function.category, function.name}] = m_items.back().get();
        }
    wxTreeItemId root = m_tree->GetRootItem();
    for (const ReferenceCategory& category : m_catalog.CreationOrder()) {
        wxTreeItemId parent =
            m_tree->AppendItem(root, T(category.name), kCategoryImage, kCategoryImage);
        for (const ReferenceFunction& function : category.functions) {
            FunctionItem* record = records[{function.category, function.name}];
            record->item =
                m_tree->AppendItem(parent, T(function.name), kFunctionImage, kFunctionImage,
                                   new FunctionItemData(record->function));
        }
    }
}

std::string CToolHelpWnd::SearchText() const {
    return m_edit->GetValue().utf8_string();
}

wxTreeItemId CToolHelpWnd::FindCategory(const std::string& name) const {
    wxTreeItemIdValue cookie;
    wxString text = T(name);
    for (wxTreeItemId item = m_tree->GetFirstChild(m_tree->GetRootItem(), cookie); item.IsOk();
         item = m_tree->GetNextChild(m_tree->GetRootItem(), cookie))
        if (m_tree->GetItemText(item) == text)
            return item;
    return wxTreeItemId();
}

void CToolHelpWnd::ApplyMatches(const std::vector<char>& matches, const std::string& text) {
    if (matches.size() != m_items.size())
        return;
    wxTreeItemId root = m_tree->GetRootItem();
    size_t index = 0;
    for (const ReferenceCategory& category : m_catalog.SortedOrder()) {
        wxTreeItemId parent = FindCategory(category.name);
        bool any = false;
        for (size_t k = 0; k < category.functions.size(); ++k, ++index) {
            FunctionItem& record = *m_items[index];
            if (!matches[index]) {
                if (record.item.IsOk()) {
                    m_tree->Delete(record.item);
                    record.item = wxTreeItemId();
                }
                continue;
            }
            any = true;
            if (record.item.IsOk())
                continue;
            if (!parent.IsOk())
                parent = m_tree->AppendItem(root, T(category.name), kCategoryImage, kCategoryImage);
            record.item = m_tree->AppendItem(parent, T(record.function->name), kFunctionImage,
                                             kFunctionImage, new FunctionItemData(record.function));
        }
        if (!any) {
            if (parent.IsOk())
                m_tree->Delete(parent);
        } else if (!text.empty()) {
            if (!m_tree->IsExpanded(parent))
                m_tree->Expand(parent);
        } else if (m_tree->IsExpanded(parent)) {
            m_tree->Collapse(parent);
        }
    }
    m_tree->Refresh();
}

void CToolHelpWnd::FilterTree() {
    Build();
    std::string text = SearchText();
    ApplyMatches(m_catalog.Match(text, ReferenceCatalog::Rule::kTyped), text);
}

void CToolHelpWnd::SearchTree() {
    Build();
    std::string text = SearchText();
    ApplyMatches(m_catalog.Match(text, ReferenceCatalog::Rule::kSearch), text);
}

void CToolHelpWnd::OnSearch() {
    if (m_searching)
        return;
    Build();
    m_searching = true;
    m_edit->Disable();
    m_button->Disable();
    // The worker reads its own copy of the functions and the text; the tree changes on the
    // user-interface thread, and not at all once the pane is gone.
    auto catalog = std::make_shared<ReferenceCatalog>(m_catalog);
    std::string text = SearchText();
    std::shared_ptr<MessageTarget> target = m_target;
    if (m_searchWorker.joinable())
        m_searchWorker.join();
    m_searchWorker = std::thread([this, catalog, text, target] {
        std::vector<char> matches = catalog->Match(text, ReferenceCatalog::Rule::kSearch);
        PostToWindow(target, [this, matches, text] {
            ApplyMatches(matches, text);
            m_button->Enable();
            m_edit->Enable();
            m_searching = false;
        });
    });
}

const ReferenceFunction* CToolHelpWnd::FunctionOf(const wxTreeItemId& item) const {
    if (!item.IsOk() || !m_tree)
        return nullptr;
    auto* data = dynamic_cast<FunctionItemData*>(m_tree->GetItemData(item));
    return data ? data->function : nullptr;
}

void CToolHelpWnd::ShowFunctionOf(const wxTreeItemId& item) {
    const ReferenceFunction* function = FunctionOf(item);
    if (!function || function->demo.empty())
        return;
    m_shell.ShowFunctionHelp(function->tip, function->demo);
}

void CToolHelpWnd::OnTreeActivated(wxTreeEvent& event) {
    ShowFunctionOf(event.GetItem());
}

void CToolHelpWnd::UpdateTipAt(const wxPoint& treePoint) {
    Build();
    int flags = 0;
    wxTreeItemId item = m_tree->HitTest(treePoint, flags);
    if (!item.IsOk() || !(flags & wxTREE_HITTEST_ONITEMLABEL))
        return;
    const ReferenceFunction* function = FunctionOf(item);
    if (!function || function->tip.empty() || function->tip == m_tipText)
        return;
    m_tipText = function->tip;
    // A tip on screen changes at once; a hidden one waits for the mouse to rest.
    m_treeTip->UpdateTipText(m_tipText, m_treeTip->IsTipShown());
}

void CToolHelpWnd::OnTreeMotion(wxMouseEvent& event) {
    UpdateTipAt(event.GetPosition());
    if (!m_treeTip->IsTipShown())
        m_tipRest.StartOnce(kTipInitialMs);
    event.Skip();
}

void CToolHelpWnd::OnTreeMouse(wxMouseEvent& event) {
    m_tipRest.Stop();
    m_treeTip->RelayEvent(event);
    event.Skip();
}

void CToolHelpWnd::OnEditCharHook(wxKeyEvent& event) {
    // The edit keys act in the search text instead of reaching the main window's accelerators.
    if (event.GetModifiers() == wxMOD_CONTROL) {
        switch (event.GetKeyCode()) {
        case 'C':
            m_edit->Copy();
            return;
        case 'X':
            m_edit->Cut();
            return;
        case 'V':
            m_edit->Paste();
            return;
        }
    }
    event.Skip();
}
