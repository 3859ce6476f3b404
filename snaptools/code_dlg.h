#pragma once

// The code box "代码示例": shows a generated snippet; "复制代码" puts it on the clipboard and
// closes the box. Closing it otherwise copies nothing.

#include <string>

#include <wx/dialog.h>

#include "platform/command_ids.h"

class wxTextCtrl;

inline const int IDC_CODE_TEXT = ReserveWxIds(1);

class CCodeDlg : public wxDialog {
public:
    explicit CCodeDlg(wxWindow* parent);

    void SetCode(const std::string& code);
    const std::string& Code() const { return m_code; }
    wxTextCtrl* CodeText() const { return m_text; }
    // The copy button.
    void OnCopy();

private:
    void Dismiss();

    std::string m_code;
    wxTextCtrl* m_text = nullptr;
};
