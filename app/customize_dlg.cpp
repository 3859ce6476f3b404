#include "app/customize_dlg.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

wxString T(const std::string& utf8) {
    return wxString::FromUTF8(utf8);
}

} // namespace

CCustomizeDlg::CCustomizeDlg(wxWindow* parent, ToolbarSet& toolbars, const wxMenuBar* menus)
    : wxDialog(parent, wxID_ANY, T("自定义"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_set(toolbars), m_groupDefs(ScanCommandGroups(menus)) {
    m_pages = new wxNotebook(this, wxID_ANY);
    m_pages->AddPage(CreateCommandsPage(), T("命令"));
    m_pages->AddPage(CreateToolbarsPage(), T("工具栏"));
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_pages, 1, wxEXPAND | wxALL, 10);
    auto* close = new wxButton(this, wxID_CANCEL, T("关闭"));
    top->Add(close, 0, wxALIGN_RIGHT | wxRIGHT | wxBOTTOM, 10);
    SetEscapeId(wxID_CANCEL);
    SetSizerAndFit(top);
    FillToolbars();
    FillCommands();
    UpdateButtons();
    CentreOnParent();
}

wxButton* CCustomizeDlg::GetButton(const char* label) const {
    for (wxButton* button : m_allButtons)
        if (button->GetLabel() == T(label))
            return button;
    return nullptr;
}

wxWindow* CCustomizeDlg::CreateToolbarsPage() {
    auto* page = new wxPanel(m_pages);
    m_toolbarList = new wxCheckListBox(page, wxID_ANY, wxDefaultPosition, wxSize(260, 220));
    m_name = new wxTextCtrl(page, wxID_ANY);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    auto add = [&](const char* label, void (CCustomizeDlg::*handler)()) {
        auto* button = new wxButton(page, wxID_ANY, T(label));
        button->Bind(wxEVT_BUTTON, [this, handler](wxCommandEvent&) { (this->*handler)(); });
        buttons->Add(button, 0, wxEXPAND | wxBOTTOM, 6);
        m_allButtons.push_back(button);
    };
    add("新建(&N)", &CCustomizeDlg::OnNewToolbar);
    add("重命名(&E)", &CCustomizeDlg::OnRenameToolbar);
    add("删除(&D)", &CCustomizeDlg::OnDeleteToolbar);
    add("重置", &CCustomizeDlg::OnResetToolbar);

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(page, wxID_ANY, T("工具栏(&A):")), 0, wxBOTTOM, 4);
    left->Add(m_toolbarList, 1, wxEXPAND);
    left->Add(new wxStaticText(page, wxID_ANY, T("工具栏名称(&T):")), 0, wxTOP | wxBOTTOM, 4);
    left->Add(m_name, 0, wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(left, 1, wxEXPAND | wxALL, 8);
    row->Add(buttons, 0, wxTOP | wxRIGHT, 26);
    page->SetSizer(row);

    m_toolbarList->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& event) {
        int index = event.GetInt();
        m_set.Show(m_set.Defs()[index].id, m_toolbarList->IsChecked(index));
    });
    m_toolbarList->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
        if (const ToolbarDef* def = m_set.Find(SelectedToolbarId()))
            m_name->ChangeValue(T(def->name));
        UpdateButtons();
    });
    return page;
}

wxWindow* CCustomizeDlg::CreateCommandsPage() {
    auto* page = new wxPanel(m_pages);
    m_groups = new wxListBox(page, wxID_ANY, wxDefaultPosition, wxSize(130, 240));
    m_commands = new wxListBox(page, wxID_ANY, wxDefaultPosition, wxSize(200, 240));
    m_target = new wxChoice(page, wxID_ANY);
    m_buttons = new wxListBox(page, wxID_ANY, wxDefaultPosition, wxSize(180, 200));
    auto* addButton = new wxButton(page, wxID_ANY, T("添加(&A) >"));
    auto* removeButton = new wxButton(page, wxID_ANY, T("< 移除(&R)"));
    m_allButtons.push_back(addButton);
    m_allButtons.push_back(removeButton);
    addButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddCommand(); });
    removeButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemoveCommand(); });

    auto column = [&](const char* label, wxWindow* control, wxWindow* extra = nullptr) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(page, wxID_ANY, T(label)), 0, wxBOTTOM, 4);
        if (extra)
            sizer->Add(extra, 0, wxEXPAND | wxBOTTOM, 4);
        sizer->Add(control, 1, wxEXPAND);
        return sizer;
    };
    auto* middle = new wxBoxSizer(wxVERTICAL);
    middle->AddStretchSpacer();
    middle->Add(addButton, 0, wxEXPAND | wxBOTTOM, 6);
    middle->Add(removeButton, 0, wxEXPAND);
    middle->AddStretchSpacer();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(column("类别(&C):", m_groups), 0, wxEXPAND | wxALL, 8);
    row->Add(column("命令(&D):", m_commands), 1, wxEXPAND | wxTOP | wxBOTTOM, 8);
    row->Add(middle, 0, wxEXPAND | wxALL, 8);
    row->Add(column("工具栏(&T):", m_buttons, m_target), 1, wxEXPAND | wxALL, 8);
    page->SetSizer(row);

    for (const CommandGroup& group : m_groupDefs)
        m_groups->Append(T(group.name));
    m_groups->SetSelection(0);
    m_groups->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { FillCommands(); });
    m_commands->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });
    m_buttons->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });
    m_target->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { FillButtons(); });
    return page;
}

void CCustomizeDlg::FillToolbars() {
    int selected = SelectedToolbarId();
    int target = TargetToolbarId();
    m_toolbarList->Clear();
    m_target->Clear();
    for (const ToolbarDef& def : m_set.Defs()) {
        int index = m_toolbarList->Append(T(def.name));
        m_toolbarList->Check(index, m_set.IsShown(def.id));
        m_target->Append(T(def.name));
        if (def.id == selected)
            m_toolbarList->SetSelection(index);
        if (def.id == target)
            m_target->SetSelection(index);
    }
    if (m_target->GetSelection() == wxNOT_FOUND && m_target->GetCount())
        m_target->SetSelection(0);
    FillButtons();
    UpdateButtons();
}

void CCustomizeDlg::FillCommands() {
    m_commands->Clear();
    int group = m_groups->GetSelection();
    if (group == wxNOT_FOUND)
        return;
    for (const CommandInfo& info : m_groupDefs[group].commands)
        m_commands->Append(T(info.label));
    UpdateButtons();
}

void CCustomizeDlg::FillButtons() {
    m_buttons->Clear();
    m_buttonCommands.clear();
    // The "所有命令" group names every command.
    const std::vector<CommandInfo>& all = m_groupDefs.back().commands;
    auto label = [&all](int command) {
        for (const CommandInfo& info : all)
            if (info.id == command)
                return info.label;
        return std::to_string(command);
    };
    if (const ToolbarDef* def = m_set.Find(TargetToolbarId()))
        for (int command : def->commands)
            if (command) {
                m_buttons->Append(T(label(command)));
                m_buttonCommands.push_back(command);
            }
    UpdateButtons();
}

int CCustomizeDlg::SelectedToolbarId() const {
    int index = m_toolbarList ? m_toolbarList->GetSelection() : wxNOT_FOUND;
    return index == wxNOT_FOUND ? 0 : m_set.Defs()[index].id;
}

int CCustomizeDlg::TargetToolbarId() const {
    int index = m_target ? m_target->GetSelection() : wxNOT_FOUND;
    return index == wxNOT_FOUND ? 0 : m_set.Defs()[index].id;
}

void CCustomizeDlg::UpdateButtons() {
    int selected = SelectedToolbarId();
    bool user = selected && selected != kStandardToolbarId;
    auto enable = [this](const char* label, bool on) {
        if (wxButton* button = GetButton(label))
            button->Enable(on);
    };
    enable("新建(&N)", m_set.Defs().size() <= 10);
    enable("重命名(&E)", user);
    enable("删除(&D)", user);
    enable("重置", selected == kStandardToolbarId);
    enable("添加(&A) >",
           m_commands && m_commands->GetSelection() != wxNOT_FOUND && TargetToolbarId());
    enable("< 移除(&R)", m_buttons && m_buttons->GetSelection() != wxNOT_FOUND);
}

void CCustomizeDlg::OnNewToolbar() {
    // The field shows the selected toolbar's name: only a name no toolbar has yet is taken.
    std::string name = m_name->GetValue().utf8_string();
    if (m_set.FindByName(name))
        name.clear();
    int id = m_set.CreateUserToolbar(name);
    if (!id)
        return;
    m_name->ChangeValue(T(m_set.Find(id)->name));
    FillToolbars();
    for (size_t i = 0; i < m_set.Defs().size(); ++i)
        if (m_set.Defs()[i].id == id) {
            m_toolbarList->SetSelection(static_cast<int>(i));
            m_target->SetSelection(static_cast<int>(i));
        }
    FillButtons();
    UpdateButtons();
}

void CCustomizeDlg::OnRenameToolbar() {
    if (m_set.Rename(SelectedToolbarId(), m_name->GetValue().utf8_string()))
        FillToolbars();
}

void CCustomizeDlg::OnDeleteToolbar() {
    if (m_set.Delete(SelectedToolbarId())) {
        m_toolbarList->SetSelection(wxNOT_FOUND);
        FillToolbars();
    }
}

void CCustomizeDlg::OnResetToolbar() {
    if (SelectedToolbarId() == kStandardToolbarId) {
        m_set.ResetStandard();
        FillButtons();
    }
}

void CCustomizeDlg::OnAddCommand() {
    int group = m_groups->GetSelection();
    int command = m_commands->GetSelection();
    if (group == wxNOT_FOUND || command == wxNOT_FOUND)
        return;
    m_set.AddCommand(TargetToolbarId(), m_groupDefs[group].commands[command].id);
    FillButtons();
}

void CCustomizeDlg::OnRemoveCommand() {
    int index = m_buttons->GetSelection();
    if (index == wxNOT_FOUND || size_t(index) >= m_buttonCommands.size())
        return;
    m_set.RemoveCommand(TargetToolbarId(), m_buttonCommands[index]);
    FillButtons();
}
