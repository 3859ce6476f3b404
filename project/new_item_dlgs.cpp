#include "project/new_item_dlgs.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/dialogs.h"
#include "platform/ui_helpers.h"
#include "project/core/new_item.h"

namespace {

wxString T(const std::string& utf8) {
    return wxString::FromUTF8(utf8);
}

constexpr int kNameEditId = 1001;
constexpr int kFolderEditId = 1000;
constexpr int kTypeBoxId = 1013;
constexpr int kBrowseId = 3;

} // namespace

// ---- CNewFileDlg ---------------------------------------------------------------------------

CNewFileDlg::CNewFileDlg(wxWindow* parent, int type_)
    : wxDialog(parent, 327, T(" 添加新建项")), type(type_) {
    auto* frame = new wxStaticBoxSizer(wxVERTICAL, this);
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(frame->GetStaticBox(), wxID_ANY, T("类 型 :")), 0,
              wxALIGN_CENTER_VERTICAL);
    m_typeBox = new wxChoice(frame->GetStaticBox(), kTypeBoxId);
    grid->Add(m_typeBox, 1, wxEXPAND);
    grid->Add(new wxStaticText(frame->GetStaticBox(), wxID_ANY, T("名 称 :")), 0,
              wxALIGN_CENTER_VERTICAL);
    m_nameEdit = new wxTextCtrl(frame->GetStaticBox(), kNameEditId, wxEmptyString,
                                wxDefaultPosition, wxSize(160, -1));
    grid->Add(m_nameEdit, 1, wxEXPAND);
    frame->Add(grid, 1, wxEXPAND | wxALL, 6);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_CANCEL, T("取消")));
    buttons->AddStretchSpacer();
    auto* ok = new wxButton(this, wxID_OK, T("确定"));
    ok->SetDefault(); // Enter in the name field confirms
    buttons->Add(ok);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(frame, 1, wxEXPAND | wxALL, 8);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(top);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    SetDialogIcons(this);
}

bool CNewFileDlg::TransferDataToWindow() {
    m_typeBox->Clear();
    for (const std::string& entry : NewFileTypeChoices(type))
        m_typeBox->Append(T(entry));
    m_typeBox->SetSelection(0);
    m_nameEdit->ChangeValue(T(name));
    return true;
}

void CNewFileDlg::OnOK() {
    std::string typed = m_nameEdit->GetValue().utf8_string();
    int chosen = type;
    std::string resolved;
    if (!ResolveNewFileName(typed, type, std::max(0, m_typeBox->GetSelection()), &resolved,
                            &chosen)) {
        EndModal(wxID_CANCEL);
        return;
    }
    name = resolved;
    type = chosen;
    m_nameEdit->ChangeValue(T(name));
    EndModal(wxID_OK);
}

// ---- CNewProjDlg ---------------------------------------------------------------------------

CNewProjDlg::CNewProjDlg(wxWindow* parent, IDialogs& dialogs)
    : wxDialog(parent, 326, T("新建项目")), m_dialogs(dialogs) {
    auto* grid = new wxFlexGridSizer(3, 8, 8);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, T("项目名称:")), 0, wxALIGN_CENTER_VERTICAL);
    m_nameEdit =
        new wxTextCtrl(this, kNameEditId, wxEmptyString, wxDefaultPosition, wxSize(320, -1));
    grid->Add(m_nameEdit, 1, wxEXPAND);
    grid->AddSpacer(0);
    grid->Add(new wxStaticText(this, wxID_ANY, T("项目路径:")), 0, wxALIGN_CENTER_VERTICAL);
    m_folderEdit = new wxTextCtrl(this, kFolderEditId, wxEmptyString, wxDefaultPosition,
                                  wxDefaultSize, wxTE_READONLY);
    grid->Add(m_folderEdit, 1, wxEXPAND);
    grid->Add(new wxButton(this, kBrowseId, T("浏览")));

    SetFormAndButtons(this, grid, T("确定"));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, kBrowseId);
    SetDialogIcons(this);
}

void CNewProjDlg::ReadControls() {
    name = m_nameEdit->GetValue().utf8_string();
    folder = m_folderEdit->GetValue().utf8_string();
}

bool CNewProjDlg::TransferDataToWindow() {
    folder = InitialProjectFolder();
    m_nameEdit->ChangeValue(T(name));
    m_folderEdit->ChangeValue(T(folder));
    return true;
}

void CNewProjDlg::OnOK() {
    ReadControls();
    std::string message = AcceptNewProject(name, &folder);
    if (!message.empty()) {
        m_dialogs.MessageBox(message, wxOK | wxICON_INFORMATION, this);
        return;
    }
    m_folderEdit->ChangeValue(T(folder));
    EndModal(wxID_OK);
}

void CNewProjDlg::OnBrowse() {
    ReadControls();
    std::string chosen = folder;
    if (!m_dialogs.ChooseFolder(this, "请选择一个文件夹:", &chosen))
        return;
    folder = chosen;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    RememberProjectFolder(folder);
    m_folderEdit->ChangeValue(T(folder));
}
