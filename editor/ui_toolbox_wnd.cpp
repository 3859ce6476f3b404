#include "editor/ui_toolbox_wnd.h"

#include <filesystem>
#include <vector>

#include <wx/button.h>
#include <wx/docview.h>

#include "device/core/device_link.h"
#include "editor/core/palette_items.h"
#include "editor/toolbox_ctrl.h"
#include "editor/vemt_doc.h"
#include "editor/vemt_view.h"
#include "luamodel/symbol_library.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "platform/ui_font.h"
#include "platform/ui_helpers.h"
#include "project/core/project_file.h"

namespace {

const char* const kOpenUiFirst = "请先打开一个UI文件";

// The document's ordinary save: to its own file, or through the save-as dialog when it has none
// yet or the file is read-only.
void SaveDocument(wxDocument* doc) {
    if (!doc)
        return;
    std::string path = doc->GetFilename().utf8_string();
    std::error_code error;
    bool readOnly = !path.empty() && std::filesystem::exists(path, error) &&
                    (std::filesystem::status(path, error).permissions() &
                     std::filesystem::perms::owner_write) == std::filesystem::perms::none;
    if (readOnly)
        doc->SaveAs();
    else
        doc->Save();
}

// The resource package of the project for a preview; empty when the project names none, in
// which case the layout is previewed alone.
bool FindPreviewResources(const std::string& projectFile, std::string* resources) {
    ProjectFile project;
    if (projectFile.empty() || !ReadProjectFile(projectFile, &project))
        return false;
    resources->clear();
    const ProjectGroup* group = project.Group(kResourceGroup);
    if (group && !group->entry.empty())
        *resources =
            ProjectGroupFilePath(ProjectFolderOf(projectFile), kResourceGroup, group->entry);
    return true;
}

} // namespace

void SendInsertSnippet(wxView* view, const std::string& text) {
    if (auto* codeView = dynamic_cast<CvemtView*>(view))
        codeView->InsertSnippet(text);
}

CUIToolBoxWnd::CUIToolBoxWnd(wxWindow* parent, IShell& shell, int id)
    : wxPanel(parent, id), m_shell(shell) {
    SetBackgroundColour(*wxWHITE);
    m_toolBox = new CToolBoxCtrl;
    m_toolBox->Create(0, wxRect(), this, IDC_UI_TOOLBOX);
    FillPalette();
    m_toolBox->InitColors();
    m_btnPreview = new wxButton(this, IDC_UI_PREVIEW, wxString::FromUTF8("预览"));
    if (g_fontUI.IsOk())
        m_btnPreview->SetFont(g_fontUI);
    // Off until its update handler finds a layout to preview: a button that turns off after it
    // is shown fades out, redrawing the pane for a quarter of a second at start-up.
    m_btnPreview->Disable();

    std::vector<Symbol*> elements;
    m_shell.Symbols().GetSymbolsOfKind(elements, kSymbolUiElement);
    m_snippets = BuildSnippetMap(elements);

    m_toolBox->SetClickHandler([this](CToolElement& item) { OnToolBoxClick(item); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { PreviewUi(); }, IDC_UI_PREVIEW);
    Bind(wxEVT_UPDATE_UI, &CUIToolBoxWnd::OnUpdatePreview, this, IDC_UI_PREVIEW);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        AdjustLayout();
        event.Skip();
    });
    AdjustLayout();
}

CUIToolBoxWnd::~CUIToolBoxWnd() = default;

void CUIToolBoxWnd::FillPalette() {
    CToolElement* group = nullptr;
    for (const PaletteItemDef& def : PaletteItems()) {
        if (!group || group->GetName() != def.group) {
            group = new CToolElement(def.group);
            if (m_toolBox->AddGroup(group) < 0) {
                delete group;
                group = nullptr;
                continue;
            }
        }
        auto* item = new CToolElement(def.caption, def.type, def.icon);
        if (!group->AddSubItem(item))
            delete item;
    }
    m_toolBox->SelectDefaultItem();
}

void CUIToolBoxWnd::AdjustLayout() {
    if (!m_toolBox || !m_btnPreview)
        return;
    wxRect client = GetClientRect();
    int l = client.x, t = client.y, r = client.GetRight() + 1, b = client.GetBottom() + 1;
    m_toolBox->SetSize(l, t, r - l, std::max(b - t - 35, 0));
    m_btnPreview->SetSize(l + 5, b - 30, std::max(r - l - 10, 0), 25);
}

void CUIToolBoxWnd::OnToolBoxClick(const CToolElement& item) {
    const char* element = PaletteElementForType(item.GetType());
    if (!element)
        return;
    auto snippet = m_snippets.find(element);
    if (snippet == m_snippets.end() || snippet->second.empty())
        return;
    if (wxView* view = m_shell.ActiveView())
        SendInsertSnippet(view, snippet->second);
}

bool CUIToolBoxWnd::IsPreviewEnabled() const {
    return m_shell.IsDeviceConnected();
}

void CUIToolBoxWnd::OnUpdatePreview(wxUpdateUIEvent& event) {
    event.Enable(IsPreviewEnabled());
}

void CUIToolBoxWnd::PreviewUi() {
    wxView* view = m_shell.ActiveView();
    if (!view || !view->GetDocument()) {
        m_shell.Dialogs().MessageBox(kOpenUiFirst);
        return;
    }
    wxDocument* doc = view->GetDocument();
    SaveDocument(doc);
    if (!dynamic_cast<CUIDoc*>(doc)) {
        m_shell.Dialogs().MessageBox(kOpenUiFirst);
        return;
    }
    std::string layout = doc->GetFilename().utf8_string();
    std::string resources;
    if (!FindPreviewResources(m_shell.FindProjectForFile(layout), &resources))
        return;
    IDeviceLink* device = m_shell.Device();
    if (!device) {
        m_shell.Dialogs().MessageBox(kNoDeviceLink, wxOK | wxICON_INFORMATION, this);
        return;
    }
    device->PreviewUi(layout, resources);
}
