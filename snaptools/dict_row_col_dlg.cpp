#include "snaptools/dict_row_col_dlg.h"

#include <charconv>
#include <string>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "platform/dialogs.h"
#include "platform/ui_helpers.h"

namespace {

const char* const kNeedPositiveInteger = "请输入一个正整数。";

wxString U8(const char* text) {
    return wxString::FromUTF8(text);
}

// An unsigned decimal number with nothing else but surrounding blanks.
bool ReadUnsigned(const wxString& field, unsigned* value) {
    std::string text = field.utf8_string();
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    if (first == std::string::npos)
        return false;
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    auto [stop, error] = std::from_chars(begin, end, *value);
    return error == std::errc() && stop == end;
}

} // namespace

CRowColDlgSet::CRowColDlgSet(wxWindow* parent, IDialogs& dialogs)
    : wxDialog(parent, wxID_ANY, U8("设置行间距"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      m_dialogs(dialogs) {
    wxTextValidator digits(wxFILTER_DIGITS);
    m_rowField = new wxTextCtrl(this, IDC_ROW_SPACING, "1", wxDefaultPosition,
                                ConvertDialogToPixels(wxSize(40, 12)), 0, digits);
    m_colField = new wxTextCtrl(this, IDC_COL_SPACING, "1", wxDefaultPosition,
                                ConvertDialogToPixels(wxSize(40, 12)), 0, digits);
    auto* fields = new wxFlexGridSizer(2, 4, 4, 6);
    fields->Add(new wxStaticText(this, wxID_ANY, U8("行间距")), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_rowField);
    fields->Add(new wxStaticText(this, wxID_ANY, U8("列间距")), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_colField);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, U8("确定"));
    buttons->Add(ok);
    buttons->Add(new wxButton(this, wxID_CANCEL, U8("取消")), 0, wxLEFT, 6);
    ok->SetDefault();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(fields, 0, wxALL, 10);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    SetDialogIcons(this);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
}

bool CRowColDlgSet::ReadFields() {
    unsigned row = 0, col = 0;
    if (!ReadUnsigned(m_rowField->GetValue(), &row) ||
        !ReadUnsigned(m_colField->GetValue(), &col)) {
        m_dialogs.MessageBox(kNeedPositiveInteger, wxOK | wxICON_EXCLAMATION, this);
        return false;
    }
    rowSpacing = row;
    colSpacing = col;
    return true;
}

void CRowColDlgSet::OnOk() {
    if (!ReadFields())
        return;
    if (IsModal())
        EndModal(wxID_OK);
    else
        Hide();
}
