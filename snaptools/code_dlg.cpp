#include "snaptools/code_dlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "platform/ui_helpers.h"

CCodeDlg::CCodeDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("代码示例"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE) {
    m_text = new wxTextCtrl(this, IDC_CODE_TEXT, wxEmptyString, wxDefaultPosition,
                            ConvertDialogToPixels(wxSize(240, 95)),
                            wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL);
    auto* copy = new wxButton(this, wxID_OK, wxString::FromUTF8("复制代码"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_text, 1, wxEXPAND | wxALL, 7);
    sizer->Add(copy, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT | wxBOTTOM, 7);
    SetSizerAndFit(sizer);
    SetDialogIcons(this);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCopy(); }, wxID_OK);
    // Without a cancel button the class library turns Esc and the close box into a click on
    // the OK button, which copies: both close the box here without copying.
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            Dismiss();
        else
            event.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Dismiss(); });
}

void CCodeDlg::Dismiss() {
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Hide();
}

void CCodeDlg::SetCode(const std::string& code) {
    m_code = code;
    m_text->ChangeValue(wxString::FromUTF8(code));
}

void CCodeDlg::OnCopy() {
    SetClipboardText(m_code);
    if (IsModal())
        EndModal(wxID_OK);
    else
        Hide();
}
