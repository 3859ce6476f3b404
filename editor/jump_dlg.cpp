#include "editor/jump_dlg.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "platform/ui_helpers.h"

namespace {

wxString T(const char* utf8) {
    return wxString::FromUTF8(utf8);
}

} // namespace

int ParseJumpLine(const std::string& text) {
    if (text.empty())
        return 0;
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || value > INT_MAX || value < INT_MIN)
        return 0;
    return static_cast<int>(value);
}

CJumpDlg::CJumpDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, T("跳转")) {
    SetDialogIcons(this);
    auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this);
    box->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, T("行 号:")), 0,
             wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_edit = new wxTextCtrl(box->GetStaticBox(), wxID_ANY, wxEmptyString, wxDefaultPosition,
                            wxDefaultSize, wxTE_PROCESS_ENTER, wxTextValidator(wxFILTER_DIGITS));
    box->Add(m_edit, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* ok = new wxButton(box->GetStaticBox(), wxID_OK, T("跳转"));
    ok->SetDefault();
    box->Add(ok, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(box, 1, wxEXPAND | wxALL, 5);
    SetSizerAndFit(sizer);
    SetAffirmativeId(wxID_OK);
    Bind(wxEVT_BUTTON, &CJumpDlg::OnOK, this, wxID_OK);
    m_edit->Bind(wxEVT_TEXT_ENTER, &CJumpDlg::OnOK, this);
    m_edit->SetFocus();
}

void CJumpDlg::OnOK(wxCommandEvent&) {
    m_line = ParseJumpLine(m_edit->GetValue().utf8_string());
    EndModal(wxID_OK);
}
