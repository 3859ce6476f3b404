#pragma once

// "设置行间距": asks for the row and column spacing of the several-glyphs cut.

#include <wx/dialog.h>

#include "platform/command_ids.h"

class IDialogs;
class wxTextCtrl;

class CRowColDlgSet : public wxDialog {
public:
    static inline const int IDC_ROW_SPACING = ReserveWxIds(1);
    static inline const int IDC_COL_SPACING = ReserveWxIds(1);

    CRowColDlgSet(wxWindow* parent, IDialogs& dialogs);

    // OK: reads both fields; an empty or unreadable one gives "请输入一个正整数。" and the
    // dialog stays open (false).
    bool ReadFields();
    void OnOk();

    wxTextCtrl* RowField() const { return m_rowField; }
    wxTextCtrl* ColField() const { return m_colField; }

    unsigned rowSpacing = 1;
    unsigned colSpacing = 1;

private:
    IDialogs& m_dialogs;
    wxTextCtrl* m_rowField = nullptr;
    wxTextCtrl* m_colField = nullptr;
};
