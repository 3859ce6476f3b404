#pragma once

// The go-to-line dialog "跳转": one digits-only edit and the button "跳转".

#include <string>

#include <wx/dialog.h>

class wxTextCtrl;

class CJumpDlg : public wxDialog {
public:
    explicit CJumpDlg(wxWindow* parent);

    // -1 until OK; then the edit's value, 0 when it is empty or not a number.
    int m_line = -1;

    wxTextCtrl* GetLineEdit() const { return m_edit; }

private:
    void OnOK(wxCommandEvent& event);

    wxTextCtrl* m_edit = nullptr;
};

// The edit's text as the dialog reads it: a signed decimal number, 0 when the text is empty,
// not a number or out of range.
int ParseJumpLine(const std::string& text);
