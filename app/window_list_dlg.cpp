#include "app/window_list_dlg.h"

#include <algorithm>

#include <wx/defs.h>

#include <wx/aui/tabmdi.h>
#include <wx/button.h>
#include <wx/docview.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

namespace {

wxString T(const char* utf8) {
    return wxString::FromUTF8(utf8);
}

// The document's tab, if it still has one.
wxWindow* FrameOf(wxDocument* doc) {
    wxView* view = doc->GetFirstView();
    return view ? view->GetFrame() : nullptr;
}

} // namespace

CWindowListDlg::CWindowListDlg(wxWindow* parent, wxDocManager* manager)
    : wxDialog(parent, wxID_ANY, T("窗口"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_manager(manager) {
    m_list = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(360, 240), 0, nullptr,
                           wxLB_EXTENDED | wxLB_NEEDED_SB);
    m_activate = new wxButton(this, wxID_ANY, T("激活(&A)"));
    auto* ok = new wxButton(this, wxID_OK, T("确定"));
    m_save = new wxButton(this, wxID_ANY, T("保存(&S)"));
    m_close = new wxButton(this, wxID_ANY, T("关闭(&C)"));

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    for (wxButton* button : {m_activate, ok, m_save, m_close})
        buttons->Add(button, 0, wxEXPAND | wxBOTTOM, 6);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_list, 1, wxEXPAND | wxALL, 10);
    top->Add(buttons, 0, wxTOP | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);

    m_activate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ActivateSelected(); });
    m_save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SaveSelected(); });
    m_close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CloseSelected(); });
    m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
        ActivateSelected();
        EndModal(wxID_OK);
    });
    FillList();
    CentreOnParent();
}

void CWindowListDlg::FillList() {
    m_docs.clear();
    m_list->Clear();
    wxDocument* current = m_manager->GetCurrentDocument();
    for (wxDocument* doc : m_manager->GetDocumentsVector()) {
        m_docs.push_back(doc);
        m_list->Append(doc->GetUserReadableName());
        if (doc == current)
            m_list->SetSelection(m_list->GetCount() - 1);
    }
    UpdateButtons();
}

std::vector<wxDocument*> CWindowListDlg::SelectedDocuments() const {
    wxArrayInt selections;
    m_list->GetSelections(selections);
    std::vector<wxDocument*> docs;
    for (int index : selections)
        if (index >= 0 && index < static_cast<int>(m_docs.size()))
            docs.push_back(m_docs[index]);
    return docs;
}

void CWindowListDlg::UpdateButtons() {
    size_t count = SelectedDocuments().size();
    m_activate->Enable(count == 1);
    m_save->Enable(count > 0);
    m_close->Enable(count > 0);
}

void CWindowListDlg::ActivateSelected() {
    std::vector<wxDocument*> docs = SelectedDocuments();
    if (docs.size() != 1)
        return;
    if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(FrameOf(docs.front())))
        child->Activate();
}

void CWindowListDlg::SaveSelected() {
    for (wxDocument* doc : SelectedDocuments())
        doc->Save();
}

void CWindowListDlg::CloseSelected() {
    for (wxDocument* doc : SelectedDocuments()) {
        const wxDocVector open = m_manager->GetDocumentsVector();
        if (std::find(open.begin(), open.end(), doc) == open.end())
            continue;
        if (!m_manager->CloseDocument(doc))
            break;
    }
    FillList();
}
